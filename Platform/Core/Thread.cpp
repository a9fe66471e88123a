/*
 * Splits starting a thread into two steps: startSlot launches a thread that sleeps on its Slot,
 * and the constructor later hands that Slot a body. Whether the Slot comes from the parked list or
 * is started on the spot, it is filled the same way. g_spareMutex guards the list, and each Slot's
 * own mutex guards its body and given flag. Taking a spare does not replace it; only
 * parkSpareThreads adds to the list.
 */
#include "Platform/Core/Thread.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <vector>

namespace pf {

struct Thread::Slot {
    std::mutex mutex;
    std::condition_variable cv;
    std::function<void()> body;
    // Set under mutex together with body, so a thread that reaches its wait after the hand-over
    // sees it and does not sleep through the notification.
    bool given = false;
    std::thread::id id;
    // The owner's to join or detach: a join waits for the thread's own end too, the libraries'
    // per-thread clean-up after the body (the TLS library's among them).
    std::thread thread;
};

namespace {

std::mutex g_spareMutex;
// Never destroyed: spares may still wait on their slots while the process exits.
std::vector<std::shared_ptr<Thread::Slot>>& spares() {
    static auto* list = new std::vector<std::shared_ptr<Thread::Slot>>();
    return *list;
}

void runSlot(const std::shared_ptr<Thread::Slot>& slot) {
    std::function<void()> body;
    {
        std::unique_lock lock(slot->mutex);
        slot->cv.wait(lock, [&] { return slot->given; });
        body = std::move(slot->body);
    }
    // Runs with the mutex released; an exception that leaves body ends the process.
    body();
}

std::shared_ptr<Thread::Slot> startSlot() {
    auto slot = std::make_shared<Thread::Slot>();
    // The lambda's own reference keeps the Slot alive after detach() drops the handle's.
    slot->thread = std::thread([slot] { runSlot(slot); });
    slot->id = slot->thread.get_id();
    return slot;
}

} // namespace

Thread::Thread(std::function<void()> body) {
    {
        std::lock_guard lock(g_spareMutex);
        if (!spares().empty()) {
            m_slot = std::move(spares().back());
            spares().pop_back();
        }
    }
    if (!m_slot)
        m_slot = startSlot();
    m_id = m_slot->id;
    std::lock_guard lock(m_slot->mutex);
    m_slot->body = std::move(body);
    m_slot->given = true;
    m_slot->cv.notify_all();
}

Thread::Thread(Thread&& other) noexcept : m_slot(std::move(other.m_slot)), m_id(other.m_id) {
    other.m_id = {};
}

Thread& Thread::operator=(Thread&& other) noexcept {
    if (joinable())
        std::terminate();
    m_slot = std::move(other.m_slot);
    m_id = other.m_id;
    other.m_id = {};
    return *this;
}

Thread::~Thread() {
    if (joinable())
        std::terminate();
}

void Thread::join() {
    if (!m_slot)
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "not joinable");
    if (m_id == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur), "join on itself");
    m_slot->thread.join();
    m_slot.reset();
    m_id = {};
}

void Thread::detach() {
    if (!m_slot)
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "not joinable");
    m_slot->thread.detach();
    m_slot.reset();
    m_id = {};
}

void parkSpareThreads(int count) {
    std::lock_guard lock(g_spareMutex);
    // With one spare parked and a count of 3, two are started; zero or a negative count starts
    // none.
    while (static_cast<int>(spares().size()) < count)
        spares().push_back(startSlot());
}

int parkedSpareThreads() {
    std::lock_guard lock(g_spareMutex);
    return static_cast<int>(spares().size());
}

void runOnThreads(std::size_t threads, const std::function<void()>& work) {
    std::vector<std::thread> helpers;
    // Counts from 1 because the caller is one of the threads: 4 gives three helpers, 0 or 1 gives
    // none.
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (auto& helper : helpers)
        helper.join();
}

} // namespace pf
