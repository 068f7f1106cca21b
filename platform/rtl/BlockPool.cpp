/*
 * Hands out fixed-size items, reusing the most recently released one first and otherwise taking
 * the next slot of the newest block. Only that block can have slots never given out, because
 * another is opened once it is full. The used count starts equal to the capacity, so the very
 * first request opens a block.
 */
#include "platform/rtl/BlockPool.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace {

constexpr std::size_t hugePage = std::size_t(2) << 20;
constexpr std::size_t firstBlockItems = 32;

} // namespace

TBlockPool::TBlockPool(std::size_t itemSize)
    : itemSize_((std::max<std::size_t>(itemSize, 1) + 15) / 16 * 16), blockItems_(firstBlockItems),
      used_(firstBlockItems) {}

char* TBlockPool::Allocate() {
    if (!free_.empty()) {
        char* item = free_.back();
        free_.pop_back();
        return item;
    }
    if (used_ == blockItems_) {
        if (!blocks_.empty() && blockItems_ * itemSize_ < hugePage) blockItems_ *= 2;
        const std::size_t bytes = blockItems_ * itemSize_;
        void* block = nullptr;
        if (bytes >= hugePage) {
            // aligned_alloc is given a whole multiple of the alignment: 48-byte items grow to a
            // block of 3 MiB, which is rounded to 4 MiB.
            const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
            block = std::aligned_alloc(hugePage, rounded);
            // Only advice: without huge pages the block is made of small ones as any other.
            if (block) madvise(block, rounded, MADV_HUGEPAGE);
        } else {
            block = std::malloc(bytes);
        }
        if (!block) throw std::bad_alloc();
        blocks_.emplace_back(static_cast<char*>(block));
        used_ = 0;
    }
    return blocks_.back().get() + itemSize_ * used_++;
}

void TBlockPool::TFree::operator()(char* block) const {
    std::free(block);
}
