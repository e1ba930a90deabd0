// The little runtime the Microsoft-ABI part of a DLL needs, compiled into each such DLL: it
// has no C++ runtime, so the heap is the C library's (the same msvcrt the mingw part uses),
// and the linker wants the marker the compiler sets wherever floating point is used.
extern "C" void* malloc(decltype(sizeof 0) size);
extern "C" void free(void* block);
extern "C" int _fltused = 0;

void* operator new(decltype(sizeof 0) size) { return malloc(size ? size : 1); }
void operator delete(void* block) noexcept { free(block); }
void operator delete(void* block, decltype(sizeof 0)) noexcept { free(block); }
