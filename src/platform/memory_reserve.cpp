#include "platform/memory_reserve.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace grelvin {

namespace {

// Room for the exception, some hundred bytes, and for the few short strings
// of a failure report; small enough to come from the heap, where a freed
// block serves the next small allocations.
constexpr std::size_t kReserveBytes = std::size_t{16} << 10U;

void* gReserve = nullptr;

// The new-handler: called when an allocation fails. Returning would make
// operator new try again, which a small allocation could satisfy from the
// reserve, leaving none for the next failure; so the failure ends the task
// here, with the reserve free for the exception.
[[noreturn]] void releaseReserve() {
    std::free(gReserve);
    gReserve = nullptr;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

}  // namespace

bool reserveFailureMemory() noexcept {
    if (gReserve == nullptr) {
        gReserve = std::malloc(kReserveBytes);
        if (gReserve == nullptr) {
            return false;
        }
    }
    std::set_new_handler(releaseReserve);
    return true;
}

}  // namespace grelvin
