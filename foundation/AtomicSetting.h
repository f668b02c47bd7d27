// One tunable value of the library: its default, the range a new value is
// clamped to, and reads and writes that are safe from any thread. Objects are
// constant-initialized, so a setting is usable before static constructors run.
#ifndef FOUNDATION_ATOMICSETTING_H
#define FOUNDATION_ATOMICSETTING_H

#include <algorithm>
#include <atomic>
#include <limits>

template <typename T>
class AtomicSetting {
public:
    constexpr explicit AtomicSetting(T defaultValue, T lowest = std::numeric_limits<T>::lowest(),
                                     T highest = std::numeric_limits<T>::max())
        : m_value(defaultValue), m_default(defaultValue), m_lowest(lowest), m_highest(highest)
    {
    }
    AtomicSetting(AtomicSetting const &) = delete;
    AtomicSetting &operator=(AtomicSetting const &) = delete;

    T get() const { return m_value.load(); }
    // Stores value, clamped to the setting's range.
    void set(T value) { m_value.store(std::clamp(value, m_lowest, m_highest)); }
    void reset() { m_value.store(m_default); }
    T defaultValue() const { return m_default; }

private:
    std::atomic<T> m_value;
    T const m_default;
    T const m_lowest;
    T const m_highest;
};

#endif
