#pragma once
// A value read and written whole under its own lock, for the properties of shared objects that another
// thread may read while the main thread replaces them. One reader sees one whole value; a sequence of
// reads is not made consistent.
#include <mutex>
#include <utility>

template <class T> class Y4AtomicProperty {
public:
    Y4AtomicProperty() = default;
    explicit Y4AtomicProperty(T value) : m_value(std::move(value)) {}
    Y4AtomicProperty(const Y4AtomicProperty&) = delete;
    Y4AtomicProperty& operator=(const Y4AtomicProperty&) = delete;

    T get() const {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void set(T value) {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};
