/*
 * Builds the payloads of discarded chunks on Bytes: a run of 32-bit words, a single 16-bit value,
 * or an SMED count followed by zeroed records.
 */
#include "support/discarded_payloads.h"

namespace grelvin::testing {

Bytes wordsPayload(std::initializer_list<std::uint32_t> words) {
    Bytes payload;
    for (const std::uint32_t word : words) {
        payload.u32(word);
    }
    return payload;
}

Bytes cherPayload(std::uint16_t value) {
    Bytes payload;
    payload.u16(value);
    return payload;
}

Bytes smedPayload(std::int32_t count) {
    // A negative count gives no records; a count of 2 gives 3 records, which is 18 + 12 = 30 zero
    // bytes.
    const std::size_t records = count < 0 ? 0 : static_cast<std::size_t>(count) + 1;
    Bytes payload = smedHead(count);
    payload.zeros(6 * records).zeros(4 * records);
    return payload;
}

Bytes smedHead(std::int32_t count) {
    Bytes head;
    head.i32(count);
    return head;
}

}  // namespace grelvin::testing
