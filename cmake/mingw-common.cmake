# gcc's thread model. The program itself is built with the win32 model: its
# runtime then calls Windows directly instead of carrying a POSIX threads
# layer of some 30 KB. GoogleTest needs std::mutex, which only the posix
# model has, so the test builds keep that one.
if(NOT DEFINED TOLVANE_THREAD_MODEL)
  set(TOLVANE_THREAD_MODEL posix)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOLVANE_THREAD_MODEL)
set(CMAKE_C_COMPILER ${TOLVANE_TRIPLET}-gcc-${TOLVANE_THREAD_MODEL})
set(CMAKE_CXX_COMPILER ${TOLVANE_TRIPLET}-g++-${TOLVANE_THREAD_MODEL})
set(CMAKE_RC_COMPILER ${TOLVANE_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TOLVANE_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Fully static: with the posix model, -static-libgcc/-static-libstdc++ alone
# still pull in libwinpthread-1.dll, which is searched for at load time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
