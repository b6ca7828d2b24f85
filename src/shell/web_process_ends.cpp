/*
 * Counts unexpected web-process ends within a sliding one-minute window and gives up for good at
 * the third end.
 */
#include "shell/web_process_ends.h"

namespace qinghe::shell {

// Once given up, every later end returns false without being counted.
bool WebProcessEnds::reload_after_end(Clock::time_point now) {
  if (given_up_) return false;
  recent_.push_back(now);
  while (now - recent_.front() > kWithin) recent_.pop_front();
  given_up_ = recent_.size() >= static_cast<std::size_t>(kEndsToGiveUp);
  return !given_up_;
}

std::string reloaded_page_uri(std::string_view page_uri) {
  // "/index.html?x#y" becomes "/index.html?reloaded".
  const std::string_view path = page_uri.substr(0, page_uri.find_first_of("?#"));
  return std::string(path) + "?reloaded";
}

}  // namespace qinghe::shell
