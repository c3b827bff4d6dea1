#pragma once

// The installed interface's account of a failure (include/grelvin/grelvin.h),
// made from the file layer's.
#include "grelvin/grelvin.h"
#include "platform/files.h"

namespace grelvin {

inline FailedStep failedStepOf(FileStep step) {
    switch (step) {
        case FileStep::none:
            return FailedStep::none;
        case FileStep::openInput:
            return FailedStep::openInput;
        case FileStep::readInput:
            return FailedStep::readInput;
        case FileStep::openOutput:
            return FailedStep::openOutput;
        case FileStep::createTemporary:
            return FailedStep::createTemporary;
        case FileStep::write:
            return FailedStep::write;
        case FileStep::flush:
            return FailedStep::flush;
        case FileStep::close:
            return FailedStep::close;
        case FileStep::rename:
            return FailedStep::rename;
    }
    return FailedStep::none;
}

// Writes the cause where the caller asked for it.
inline void tellCause(FailureCause* cause, FileStep step, long errorCode) {
    if (cause != nullptr) {
        *cause = {failedStepOf(step), step == FileStep::none ? 0 : errorCode};
    }
}

}  // namespace grelvin
