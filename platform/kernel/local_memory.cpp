// Local memory blocks by 16-bit handle (LocalAlloc and friends).
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "platform/kernel/handles.h"
#include "platform/kernel/testing_hooks.h"
#include "platform/win16/kernel.h"

namespace {

struct Block {
    std::unique_ptr<char[]> data;
    UINT size = 0;
    unsigned locks = 0;
};

struct LocalHeap {
    std::mutex lock;
    korva::HandleTable<Block> blocks;
    int successesLeft = -1;  // test hook: -1 never fails
};

// Never destroyed: blocks may still be used while other statics are torn down, and the
// handle table must not outlive the shared handle space it returns its values to.
LocalHeap& heap() {
    static LocalHeap* h = new LocalHeap;
    return *h;
}

// Expects heap().lock held.
bool allocationAllowed(LocalHeap& h) {
    if (h.successesLeft < 0) return true;
    if (h.successesLeft == 0) return false;
    --h.successesLeft;
    return true;
}

// Zero-filled storage of `bytes` (at least one byte, so that a lock gives a real pointer).
std::unique_ptr<char[]> makeStorage(UINT bytes) {
    return std::unique_ptr<char[]>(new (std::nothrow) char[bytes == 0 ? 1 : bytes]());
}

}  // namespace

namespace korva::kernel::testing {
void failLocalAllocAfter(int successes) {
    std::lock_guard guard(heap().lock);
    heap().successesLeft = successes < 0 ? -1 : successes;
}
}  // namespace korva::kernel::testing

HLOCAL LocalAlloc(UINT, UINT bytes) {
    LocalHeap& h = heap();
    std::lock_guard guard(h.lock);
    if (!allocationAllowed(h)) return NULL;
    std::unique_ptr<char[]> data = makeStorage(bytes);
    if (!data) return NULL;
    return HLOCAL(h.blocks.add(Block{std::move(data), bytes, 0}));
}

HLOCAL LocalReAlloc(HLOCAL hMem, UINT bytes, UINT flags) {
    LocalHeap& h = heap();
    std::lock_guard guard(h.lock);
    Block* block = h.blocks.get(hMem.value);
    if (block == nullptr) return NULL;
    if (bytes == block->size) return hMem;
    // A locked block may only move when the caller allows it, as on Windows.
    if (block->locks > 0 && !(flags & LMEM_MOVEABLE)) return NULL;
    if (bytes > block->size && !allocationAllowed(h)) return NULL;
    std::unique_ptr<char[]> data = makeStorage(bytes);
    if (!data) return NULL;
    std::memcpy(data.get(), block->data.get(), std::min(bytes, block->size));
    block->data = std::move(data);
    block->size = bytes;
    return hMem;
}

char* LocalLock(HLOCAL hMem) {
    LocalHeap& h = heap();
    std::lock_guard guard(h.lock);
    Block* block = h.blocks.get(hMem.value);
    if (block == nullptr) return nullptr;
    ++block->locks;
    return block->data.get();
}

BOOL LocalUnlock(HLOCAL hMem) {
    LocalHeap& h = heap();
    std::lock_guard guard(h.lock);
    Block* block = h.blocks.get(hMem.value);
    if (block == nullptr || block->locks == 0) return FALSE;
    --block->locks;
    return block->locks > 0;
}

HLOCAL LocalFree(HLOCAL hMem) {
    LocalHeap& h = heap();
    std::lock_guard guard(h.lock);
    return h.blocks.remove(hMem.value) ? HLOCAL() : hMem;
}

UINT LocalSize(HLOCAL hMem) {
    LocalHeap& h = heap();
    std::lock_guard guard(h.lock);
    const Block* block = h.blocks.get(hMem.value);
    return block ? block->size : 0;
}

HLOCAL LocalHandle(const void* memory) {
    if (memory == nullptr) return NULL;
    LocalHeap& h = heap();
    std::lock_guard guard(h.lock);
    uint16_t found = 0;
    h.blocks.forEach([&](uint16_t value, Block& block) {
        if (block.data.get() == memory) found = value;
    });
    return HLOCAL(found);
}
