#!/bin/sh
# CMAKE_CROSSCOMPILING_EMULATOR of the Windows cross build: runs a Windows program under Wine,
# quietly. The DLLs it needs sit beside it (the build copies them into the program folder).
WINEDEBUG=${WINEDEBUG:--all}
export WINEDEBUG
exec wine "$@"
