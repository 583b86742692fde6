/*
 * Checks a std::pmr memory resource, by hand and behind a map: a freed block is handed out again
 * for its size, alignment is honoured, and blocks of many sizes can be written to their full
 * length and returned with the size and alignment they were asked with.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory_resource>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/NodeRoom.h"

TEST(NodeRoom, AFreedNodeServesTheNextOfItsSizeAndEverySizeStaysUsable) {
    NodeRoom room;
    void* node = room.allocate(48, 8);
    room.deallocate(node, 48, 8);
    // This takes the block out again, so the last deallocation of `node` below returns this second
    // allocation rather than the first one twice.
    EXPECT_EQ(room.allocate(48, 8), node);
    void* aligned = room.allocate(64, 64);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 64, 0u);

    // More sizes than it keeps: each block is whole and goes back where it came from.
    std::vector<std::pair<void*, std::size_t>> blocks;
    for (std::size_t size : {1, 8, 24, 40, 56, 72, 200, 4096}) {
        void* block = room.allocate(size, alignof(std::max_align_t));
        std::memset(block, 0x5a, size);
        blocks.emplace_back(block, size);
    }
    for (const auto& [block, size] : blocks)
        room.deallocate(block, size, alignof(std::max_align_t));
    room.deallocate(aligned, 64, 64);
    room.deallocate(node, 48, 8);

    // Containers whose elements come and go, as the queues' are.
    std::pmr::map<int, std::string> map(&room);
    // Only the map's nodes come from the room; the std::string elements keep their own allocator.
    for (int round = 0; round < 100; ++round) {
        for (int key = 0; key < 10; ++key)
            map.emplace(key, std::string(40, static_cast<char>('a' + key)));
        EXPECT_EQ(map.at(3), std::string(40, 'd'));
        for (int key = 0; key < 10; key += 2)
            map.erase(key);
        map.clear();
    }
}
