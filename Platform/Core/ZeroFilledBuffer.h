#pragma once
// A fixed-size buffer that reads as zeros from the start but costs nothing until it is written:
// its pages come straight from the kernel, which zeroes each one when first touched. For buffers
// sized for the longest recording or answer, which most launches never fill; unlike a vector,
// making one neither zeroes nor commits its memory, and nothing is allocated later (audio threads
// can write into it). Owned by one object; not copyable.
#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace pf {

template <class T> class ZeroFilledBuffer {
    static_assert(std::is_trivial_v<T>, "the buffer holds plain values whose zero bytes mean zero");

public:
    ZeroFilledBuffer() = default;
    explicit ZeroFilledBuffer(std::size_t count) : m_size(count) {
        if (count == 0)
            return;
        void* p = ::mmap(nullptr, bytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        m_data = static_cast<T*>(p);
    }
    ~ZeroFilledBuffer() { release(); }
    ZeroFilledBuffer(ZeroFilledBuffer&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
    ZeroFilledBuffer& operator=(ZeroFilledBuffer&& other) noexcept {
        if (this != &other) {
            release();
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    ZeroFilledBuffer(const ZeroFilledBuffer&) = delete;
    ZeroFilledBuffer& operator=(const ZeroFilledBuffer&) = delete;

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }

private:
    std::size_t bytes() const { return m_size * sizeof(T); }
    void release() {
        if (m_data)
            ::munmap(m_data, bytes());
        m_data = nullptr;
        m_size = 0;
    }

    T* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace pf
