#pragma once
// The characters of a level's rows and the square the calculator's game
// makes of each, in the standard notation:
//
//   #            wall
//   blank - _    floor
//   .            goal
//   $  *         box, box on a goal
//   @  +         player, player on a goal
//
// Any other byte is a character the game does not know. The converter copies
// rows unchanged whatever they hold; this only tells the user.

#include <array>
#include <cstddef>
#include <cstdint>

namespace caisson {

enum class Square : std::uint8_t {
    Wall,
    Floor,
    Goal,
    Box,
    BoxOnGoal,
    Player,
    PlayerOnGoal,
    Unknown,
};

constexpr Square SquareOf(char c) {
    switch (c) {
        case '#':
            return Square::Wall;
        case ' ':
        case '-':
        case '_':
            return Square::Floor;
        case '.':
            return Square::Goal;
        case '$':
            return Square::Box;
        case '*':
            return Square::BoxOnGoal;
        case '@':
            return Square::Player;
        case '+':
            return Square::PlayerOnGoal;
        default:
            return Square::Unknown;
    }
}

// The bytes the game knows, by value: SquareOf is not Unknown.
inline constexpr std::array<bool, 256> KnownSquares = [] {
    std::array<bool, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte)
        table[byte] = SquareOf(static_cast<char>(byte)) != Square::Unknown;
    return table;
}();

// Whether the game knows the byte c, by a table: for loops over every byte
// of a collection.
constexpr bool KnownSquare(char c) {
    return KnownSquares[static_cast<unsigned char>(c)];
}

}  // namespace caisson
