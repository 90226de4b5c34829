#include "foundation/sized_stack_thread.hpp"

#include <system_error>

namespace zentrix {

SizedStackThread::~SizedStackThread() { Join(); }

void* SizedStackThread::Run(void* self) {
  auto* thread = static_cast<SizedStackThread*>(self);
  thread->body_();
  return nullptr;
}

void SizedStackThread::Start(std::size_t stackBytes, std::function<void()> body) {
  if (started_) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  body_ = std::move(body);
  pthread_attr_t attributes;
  int status = pthread_attr_init(&attributes);
  if (status == 0) {
    status = pthread_attr_setstacksize(&attributes, stackBytes);
    if (status == 0) status = pthread_create(&thread_, &attributes, &SizedStackThread::Run, this);
    pthread_attr_destroy(&attributes);
  }
  if (status != 0) throw std::system_error(status, std::generic_category(), "pthread_create");
  started_ = true;
}

void SizedStackThread::Join() {
  if (!started_) return;
  pthread_join(thread_, nullptr);
  started_ = false;
}

}  // namespace zentrix
