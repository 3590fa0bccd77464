/*
 * Joins words that belong together and sorts waiting words into slots by baseline, from which they
 * are taken one at a time; `take` drops a slot that runs empty, because `take_first` reads the
 * front of each slot without a check.
 */
#include "locator_word.h"

namespace locator {

double LocatorWord::lower_edge() const {
    switch (direction.rot) {
        case 1: return along.high;
        // Along upward text the coordinate is -y: a box from y 100 to 140 is held as -140 to -100,
        // so the greatest y is -(-140).
        case 3: return -along.low;
        default: return across.high;
    }
}

void LocatorWord::append(const LocatorWord& next) {
    along.include(next.along);
    across.include(next.across);
    text += next.text;
    char_left.insert(char_left.end(), next.char_left.begin(), next.char_left.end());
    content_end = next.content_end;
}

int LocatorWordPool::slot_of(double base) {
    constexpr double kSlotHeight = 4;
    constexpr double kLimit = 1e9;
    // The cast cuts towards zero: base 11 gives slot 2, while -3 and 3 share slot 0. Clamping
    // first keeps the value within int.
    return static_cast<int>(std::clamp(base / kSlotHeight, -kLimit, kLimit));
}

void LocatorWordPool::add(LocatorWord word) {
    Slot& slot = m_slots[slot_of(word.base)];
    const auto place = std::upper_bound(slot.begin(), slot.end(), word.along.low,
                                        [](double start, const LocatorWord& other) { return start < other.along.low; });
    slot.insert(place, std::move(word));
}

LocatorWord LocatorWordPool::take_first() {
    constexpr int kSlotsToCompare = 4;
    auto slot = m_slots.begin();
    const int end = slot->first + kSlotsToCompare;
    const LocatorWord* first = &slot->second.front();
    for (++slot; slot != m_slots.end() && slot->first < end; ++slot)
        if (slot->second.front().along.low < first->along.low)
            first = &slot->second.front();
    return take(first);
}

LocatorWord LocatorWordPool::take(const LocatorWord* word) {
    const auto slot = m_slots.find(slot_of(word->base));
    const auto place = slot->second.begin() + (word - slot->second.data());
    LocatorWord taken = std::move(*place);
    slot->second.erase(place);
    if (slot->second.empty())
        m_slots.erase(slot);
    return taken;
}

}  // namespace locator
