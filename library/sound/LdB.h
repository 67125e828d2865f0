#pragma once

// A level in whole decibels held in a value of T (signed char: -127
// meaning silence).
template <class T>
class LdB {
public:
    constexpr LdB() = default;
    constexpr LdB(T value) : m_value(value) {}

    constexpr T Get() const { return m_value; }
    constexpr void Set(T value) { m_value = value; }
    constexpr operator T() const { return m_value; }
    constexpr bool operator==(const LdB&) const = default;

private:
    T m_value = 0;
};
