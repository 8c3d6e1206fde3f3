#pragma once
// Writes behind the work: filled buffers go to a sink on a thread of their own, so that the
// system's copy into the page cache and the disk's pace overlap the making of the next buffer.
// A few buffers circulate between the two threads, so memory stays bounded however much is
// written; when the sink falls behind, TakeBuffer() waits for it.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace karvo {

class WriteBehind {
public:
    using Sink = std::function<void(std::string_view)>;

    // `sink` is called on the writing thread, one buffer at a time, in the order they were pushed.
    explicit WriteBehind(Sink sink, std::size_t depth = 4);
    // Without Finish(): buffers not yet written are dropped, and the thread ends.
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Once the sink has failed, nothing more is written and each of these rethrows its failure.

    // An empty buffer to fill, with whatever capacity it had.
    std::string TakeBuffer();
    // Queues a filled buffer for the sink (an empty one is only taken back).
    void Push(std::string&& buffer);
    // Waits until everything pushed is written.
    void Finish();

private:
    void Work();
    void RethrowFailure(); // with the lock held

    Sink sink_;
    std::size_t depth_;
    std::size_t made_ = 0; // buffers in circulation
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> full_;
    std::vector<std::string> empty_;
    bool writing_ = false;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace karvo
