// The heap a program takes, counted by its own malloc and free (operator new
// allocates with them: the library's objects, its C blocks, the RPC and the
// XML parser's memory are all counted). A
// program that links HeapCount.cpp counts; sanitizer builds, whose run-time
// owns the allocator, do not (counting() is false there).
#pragma once

namespace orvbench {
namespace heap {

bool counting();
// Bytes held now.
long long now();
// The most held since the last restartPeak().
long long peak();
// The peak starts again from what is held now.
void restartPeak();
// Counting on (the default) or off: a timed run turns it off, so that its
// allocations cost what they cost without the count. Only blocks allocated
// and freed while it is on count, so a figure is taken between two readings
// made with counting on, from a run that made its blocks while it was on.
void setCounting(bool on);

}  // namespace heap
}  // namespace orvbench
