// Finding the first of a few bytes, sixteen at a time where the processor can: the wanted
// byte at every place of a block and of the tail, several wanted ones, and none.

#include "container/internal/KMoxFindAnyByte.h"

#include <gtest/gtest.h>
#include <string>

using namespace moxsdk_2012_0;

TEST(KMoxFindAnyByte, FindsTheFirstWantedByteWhereverItLies)
{
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 33u, 70u})
    {
        for (std::size_t at = 0; at <= length; ++at)
        {
            std::string text(length, 'x');
            if (at < length)
                text[at] = at % 2 ? '{' : ';';
            if (at + 3 < length)
                text[at + 3] = '}'; // a later wanted byte does not count
            for (std::size_t from : {std::size_t{0}, at / 2})
                EXPECT_EQ((FindAnyByte<'{', '}', ';'>(text.data(), from, length)), at)
                    << "length " << length << ", wanted byte at " << at << ", from " << from;
        }
    }
}

TEST(KMoxFindAnyByte, StopsAtTheGivenEnd)
{
    const std::string text = "abcdefghijklmnopqrstuvwxyz{";
    EXPECT_EQ((FindAnyByte<'{'>(text.data(), 0, text.size() - 1)), text.size() - 1);
    EXPECT_EQ((FindAnyByte<'{', 'a'>(text.data(), 1, text.size())), text.size() - 1);
}
