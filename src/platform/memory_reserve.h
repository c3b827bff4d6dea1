#pragma once

namespace grelvin {

// Memory set aside so that running out of memory can always be reported.
//
// The standard containers report a failed allocation by throwing
// std::bad_alloc, and the exception needs memory of its own. The C++ runtime
// keeps an emergency pool for it, but allocates that pool as the program
// starts and, under a tight limit, goes on without one; the first bad_alloc
// then cannot be allocated and ends the program by std::terminate. The
// reserve is a block taken when a run starts; the first allocation that fails
// gives it back and throws bad_alloc at once, so that the exception and the
// report after it find room.
//
// For the executables, which run one task at a time in one thread: call
// before each task (a file to convert, inspect or export); false when even the
// reserve cannot be had, which the caller reports as memory running out. A
// failed allocation ends the task, a nothrow one too (it returns null, the
// reserve given back): the next task sets a new reserve aside. Sets the
// new-handler, which the library leaves to its host.
bool reserveFailureMemory() noexcept;

}  // namespace grelvin
