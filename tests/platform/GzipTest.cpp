/*
 * Checks that compression and decompression restore the same bytes, and that damaged, incomplete
 * or oversized input gives an empty optional instead of partial text. The inputs are made by
 * Compress itself and then joined, cut or altered at chosen places.
 */
#include "platform/Gzip.h"

#include <gtest/gtest.h>

#include <string>

using platform::Gzip;

namespace {
// Gives 28890 bytes of repetitive text with some non-ASCII bytes: 11 fixed bytes in each of 2000
// rows plus 6890 digits.
std::string Sample() {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "row " + std::to_string(i) + " \xc3\xa9t\xc3\xa9;";
    return text;
}
}  // namespace

TEST(Gzip, RoundTripsTextAndEmptyMember) {
    for (const std::string& text : {Sample(), std::string(), std::string("{\"a\":1}")}) {
        auto packed = Gzip::Compress(text);
        // A gzip member has at least a 10-byte header and an 8-byte trailer, even when its text is
        // empty.
        ASSERT_GE(packed.size(), 18u);
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);
        auto back = Gzip::Decompress(packed);
        // An empty text is a valid result, so success is judged by has_value and not by the text.
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, text);
    }
}

TEST(Gzip, ConcatenatedMembersGiveTheirJoinedBytes) {
    auto packed = Gzip::Compress("first|") + Gzip::Compress(Sample()) + Gzip::Compress("|last");
    auto back = Gzip::Decompress(packed);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, "first|" + Sample() + "|last");
}

TEST(Gzip, TruncatedCorruptOrForeignInputIsAnError) {
    auto packed = Gzip::Compress(Sample());
    std::string corrupt = packed;
    // XOR with a non-zero value always changes the byte, whatever the compressor put there.
    corrupt[packed.size() / 2] = static_cast<char>(corrupt[packed.size() / 2] ^ 0x55);
    std::string badTrailer = packed;
    // The trailer is 4 bytes of CRC and then 4 bytes of length, so the sixth byte from the end
    // lies inside the CRC.
    badTrailer[packed.size() - 6] = static_cast<char>(badTrailer[packed.size() - 6] ^ 0x01);  // CRC
    const std::string cases[] = {
        packed.substr(0, packed.size() - 1),        // trailer cut short
        packed.substr(0, packed.size() / 2),        // stream cut in the middle
        packed + Gzip::Compress("x").substr(0, 8),  // a second member cut short
        corrupt,
        badTrailer,
        "{\"plain\":\"json\"}",  // not gzip at all
        std::string(),
    };
    for (const auto& input : cases) EXPECT_FALSE(Gzip::Decompress(input).has_value()) << input.size();
}

// A small input may inflate a thousandfold: the output is bounded like an answer body.
TEST(Gzip, OutputPastTheLimitIsAnError) {
    const std::string big(std::size_t(64) << 20, '\0');
    const auto bomb = Gzip::Compress(big);
    // The packed form of 64 MiB stays under 1 MiB, so the refusal below is caused by the output
    // size and not by the input.
    ASSERT_LT(bomb.size(), std::size_t(1) << 20);
    EXPECT_FALSE(Gzip::Decompress(bomb).has_value());  // the default limit
    // A limit of 0 means no limit.
    auto unbounded = Gzip::Decompress(bomb, 0);
    ASSERT_TRUE(unbounded.has_value());
    EXPECT_EQ(unbounded->size(), big.size());

    const auto packed = Gzip::Compress(Sample());
    // The limit is inclusive: a limit of 28890 accepts the sample and 28889 refuses it.
    EXPECT_EQ(Gzip::Decompress(packed, Sample().size()), Sample());
    EXPECT_FALSE(Gzip::Decompress(packed, Sample().size() - 1).has_value());
}
