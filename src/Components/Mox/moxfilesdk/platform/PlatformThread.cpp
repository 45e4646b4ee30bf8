// The worker thread, the same on every platform: the standard library's thread.

#include "platform/Platform.h"

#include <system_error>
#include <thread>

namespace moxsdk_2012_0::platform
{

struct Thread::Impl
{
    std::thread worker;
};

Thread::Thread() : impl_(std::make_unique<Impl>()) {}

// Joining here keeps a still-joinable std::thread from being destroyed, which would end the
// program.
Thread::~Thread()
{
    Join();
}

bool Thread::Start(std::function<void()> body)
{
    // A finished body still counts until Join, so a second Start needs Join first. If the thread
    // cannot be created, Start returns false.
    if (impl_->worker.joinable())
        return false;
    try
    {
        impl_->worker = std::thread(std::move(body));
    }
    catch (const std::system_error&)
    {
        return false;
    }
    return true;
}

void Thread::Join()
{
    if (impl_->worker.joinable())
        impl_->worker.join();
}

bool Thread::IsRunning() const
{
    return impl_->worker.joinable();
}

} // namespace moxsdk_2012_0::platform
