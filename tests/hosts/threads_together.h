// Runs `body(t)` on `threads` threads, t = 0 .. threads - 1, released
// together once all exist, and waits for them.
#ifndef ZURUREDU_HOST_THREADS_TOGETHER_H
#define ZURUREDU_HOST_THREADS_TOGETHER_H

#include <atomic>
#include <thread>
#include <vector>

template <typename Body>
void RunThreadsTogether(int threads, Body body) {
    std::atomic<int> ready{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < threads) std::this_thread::yield();
            body(t);
        });
    }
    for (std::thread& thread : pool) thread.join();
}

#endif  // ZURUREDU_HOST_THREADS_TOGETHER_H
