#pragma once
// Hands work over to a second thread: the caller fills items and pushes them, the second thread
// consumes them in the same order, so that the two halves of a job (a conversion and its
// writing, say) run side by side. A few items circulate between the threads, so memory stays
// bounded however long the job; when the consumer falls behind, Take() waits for it.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace karvo {

template <class Item>
class Handoff {
public:
    using Consume = std::function<void(Item&)>;

    // `consume` is called on the second thread, one item at a time.
    explicit Handoff(Consume consume, std::size_t depth = 4)
        : consume_(std::move(consume)), depth_(depth < 2 ? 2 : depth), thread_([this] { Work(); })
    {}

    // Without Finish(): items not yet consumed are dropped, and the thread ends.
    ~Handoff()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
            full_.clear();
        }
        changed_.notify_all();
        thread_.join();
    }

    Handoff(const Handoff&) = delete;
    Handoff& operator=(const Handoff&) = delete;

    // Once `consume` has thrown, nothing more is consumed and each of these rethrows its failure.

    // An item to fill: a new one, or one already consumed, as the consumer left it.
    std::unique_ptr<Item> Take()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return failure_ || !free_.empty() || made_ < depth_; });
        RethrowFailure();
        if (free_.empty()) {
            ++made_;
            return std::make_unique<Item>();
        }
        std::unique_ptr<Item> item = std::move(free_.back());
        free_.pop_back();
        return item;
    }

    void Push(std::unique_ptr<Item> item)
    {
        {
            const std::lock_guard lock(mutex_);
            RethrowFailure();
            full_.push_back(std::move(item));
        }
        changed_.notify_all();
    }

    // Waits until every item pushed is consumed.
    void Finish()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return failure_ || (full_.empty() && !busy_); });
        RethrowFailure();
    }

private:
    void RethrowFailure()
    {
        if (failure_)
            std::rethrow_exception(failure_);
    }

    void Work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || !full_.empty(); });
            if (stop_)
                return;
            std::unique_ptr<Item> item = std::move(full_.front());
            full_.pop_front();
            busy_ = true;
            lock.unlock();
            std::exception_ptr failure;
            try {
                consume_(*item);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            busy_ = false;
            free_.push_back(std::move(item));
            if (failure) {
                failure_ = failure;
                full_.clear();
            }
            changed_.notify_all();
            if (failure_)
                return;
        }
    }

    Consume consume_;
    std::size_t depth_;
    std::size_t made_ = 0; // items in circulation
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Item>> full_;
    std::vector<std::unique_ptr<Item>> free_;
    bool busy_ = false;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace karvo
