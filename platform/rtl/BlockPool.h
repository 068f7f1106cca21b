// TBlockPool: items of one size carved from blocks, reused when released. Blocks double from a
// few dozen items up to 2 MiB; those of 2 MiB are aligned and offered to the kernel as huge pages,
// so filling a large cache touches a fresh page once per 2 MiB instead of once per 4 KiB (on a
// loaded or virtual machine each first touch of a page costs more than the data written to it).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class TBlockPool {
public:
    // Items of itemSize bytes (at least 1), each aligned to 16 bytes.
    explicit TBlockPool(std::size_t itemSize);
    TBlockPool(const TBlockPool&) = delete;
    TBlockPool& operator=(const TBlockPool&) = delete;

    // Uninitialised bytes of ItemSize(); released ones are given out again first.
    char* Allocate();
    // Gives an item of this pool back; its memory is freed with the pool.
    void Release(char* item) { free_.push_back(item); }
    std::size_t ItemSize() const { return itemSize_; }

private:
    struct TFree {
        void operator()(char* block) const;
    };
    std::size_t itemSize_;
    std::size_t blockItems_;
    std::size_t used_;
    std::vector<std::unique_ptr<char, TFree>> blocks_;
    std::vector<char*> free_;
};
