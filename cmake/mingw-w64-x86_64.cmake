# Cross build for Windows x64 with Debian's mingw-w64 (POSIX thread model, for std::thread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One self-contained program: no mingw runtime DLLs to find beside it under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
find_program(CORVANE_WINE NAMES wine64 wine REQUIRED)
# Debian's 64-bit Wine loader has no preloader: it is linked at a fixed address, and the
# kernel starts its heap up to 1 GiB past it at random. Now and then that heap covers the
# address Wine needs for its shared user data, and the program dies before its first line
# ("failed to map the shared user data", a test failing in no time with no output). Its
# programs, and those they start, therefore run without address randomisation.
find_program(CORVANE_SETARCH NAMES setarch REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CORVANE_SETARCH} --addr-no-randomize ${CORVANE_WINE})
