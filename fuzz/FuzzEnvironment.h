#pragma once
// What a fuzz program sets up once before its first input, as the regular suite's fixture does for each
// test: a sandbox of its own in a temporary folder (removed at exit), a manual clock on the main run loop,
// and a silent log.
namespace corvo::fuzz {

void setUpProcess();

} // namespace corvo::fuzz
