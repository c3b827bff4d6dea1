// The owners of open files, alike on every platform: moving one hands the
// file on, and the last owner closes it (an input) or abandons it unless it
// was committed (an output), so that no exit path leaves a file open or a
// temporary behind.
#include <utility>

#include "platform/files.h"

namespace grelvin {

InputFile::InputFile(InputFile&& other) noexcept
    : handle(std::exchange(other.handle, -1)),
      isRegular(other.isRegular),
      size(other.size),
      readError(other.readError) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        closeInputFile(*this);
        handle = std::exchange(other.handle, -1);
        isRegular = other.isRegular;
        size = other.size;
        readError = other.readError;
    }
    return *this;
}

InputFile::~InputFile() {
    closeInputFile(*this);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle(std::exchange(other.handle, -1)),
      inPlace(other.inPlace),
      targetPath(std::move(other.targetPath)),
      temporaryPath(std::exchange(other.temporaryPath, {})),
      keepsOwner(other.keepsOwner),
      mode(other.mode),
      owner(other.owner),
      group(other.group),
      written(other.written),
      writebackStart(other.writebackStart),
      entry(std::exchange(other.entry, nullptr)),
      failure(other.failure) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        discardOutputFile(*this);
        handle = std::exchange(other.handle, -1);
        inPlace = other.inPlace;
        targetPath = std::move(other.targetPath);
        temporaryPath = std::exchange(other.temporaryPath, {});
        keepsOwner = other.keepsOwner;
        mode = other.mode;
        owner = other.owner;
        group = other.group;
        written = other.written;
        writebackStart = other.writebackStart;
        entry = std::exchange(other.entry, nullptr);
        failure = other.failure;
    }
    return *this;
}

OutputFile::~OutputFile() {
    discardOutputFile(*this);
}

}  // namespace grelvin
