// A file that starts a thread the map does not name.
#include <thread>
void work() { std::thread([] {}).join(); }
