#include "engine/faults.h"
