#include "app/ui/prompter.h"
