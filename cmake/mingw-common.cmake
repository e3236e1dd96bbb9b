# The -posix compilers: gcc's win32 thread model has no std::mutex, which
# GoogleTest needs.
set(CMAKE_C_COMPILER ${TOLVANE_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOLVANE_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TOLVANE_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TOLVANE_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Fully static: -static-libgcc/-static-libstdc++ alone still pull in
# libwinpthread-1.dll, which is searched for at load time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
