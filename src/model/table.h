#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/large_memory.h"

namespace grelvin {

// A table of records that reads as `capacity` all-zero records when it is new
// and grows with the records a file actually delivers. Only records that were
// written occupy memory, so a count in a file cannot make the program reserve
// more than the file holds; reads beyond what was written yield a zero record.
template <typename Record>
struct Table {
    // Records written so far, index 0 upward. The vertex and face tables
    // reach megabytes, hence the allocator (see large_memory.h).
    std::vector<Record, LargeBlockAllocator<Record>> records;
    std::size_t capacity = 0;  // the table's nominal size

    explicit Table(std::size_t nominalCapacity) : capacity(nominalCapacity) {}

    // Number of records a reader of the table may address.
    std::size_t size() const { return records.size() > capacity ? records.size() : capacity; }

    const Record& at(std::size_t index) const {
        static const Record zero{};
        return index < records.size() ? records[index] : zero;
    }

    // The record at `index` for writing; records below it must already exist
    // or be created in order, as every decoder writes from index 0 upward.
    Record& slot(std::size_t index) {
        if (index == records.size()) {
            return records.emplace_back();  // the usual case, without a call to resize
        }
        if (index > records.size()) {
            records.resize(index + 1);
        }
        return records[index];
    }
};

// Makes room, before a decoder writes records 0 to count - 1, for as many of
// them as the file can still deliver (`deliverable`), so that the table grows
// once and a count in the file alone reserves nothing.
template <typename Record>
void reserveRecords(Table<Record>& table, std::uint64_t deliverable, std::int64_t count) {
    if (count <= 0) {
        return;
    }
    const std::uint64_t wanted = std::min(deliverable, static_cast<std::uint64_t>(count));
    if (wanted > table.records.size()) {
        table.records.reserve(static_cast<std::size_t>(wanted));
    }
}

}  // namespace grelvin
