/*
 * Lists the supported displays and finds the row that equals the driver's values, whose position
 * the front end keeps and whose name and mode id it passes on.
 */
#include "capture/frontend/frontend.h"

namespace frontend {

// Each row ends with colours and then planes, while FindVideoSystem takes planes first.
const VideoSystemEntry kVideoSystems[12] = {
    {"EGA - 640x200 8 Color", 11, 640, 200, 1, 8, 3},
    {"EGA - 640x350 2 Color", 9, 640, 350, 1, 2, 1},
    {"EGA - 640x350 8 Color", 13, 640, 350, 1, 8, 3},
    {"EGA - 640x350 16 Color", 13, 640, 350, 1, 16, 4},
    {"VGA - 640x480 8 Color", 14, 640, 480, 1, 8, 3},
    {"VGA - 640x450 8 Color", 14, 640, 450, 1, 8, 3},
    {"VGA - 640x480 16 Color", 14, 640, 480, 1, 16, 4},
    {"VGA - 640x450 16 Color", 14, 640, 450, 1, 16, 4},
    {"MCGA - 640x480 2 Color", 5, 640, 480, 1, 2, 1},
    {"CGA - 640x200 2 Color", 4, 640, 200, 1, 2, 1},
    {"Hercules 720x348", 8, 720, 348, 1, 2, 1},
    {"AT&T 640x400 2 Color", 7, 640, 400, 1, 2, 1},
};

int FindVideoSystem(int horizontal, int vertical, int bits_per_pixel, int planes, int colours) {
    // The 12 repeats the array's size, so a new row changes both.
    for (int row = 0; row < 12; ++row) {
        const VideoSystemEntry& e = kVideoSystems[row];
        if (e.horizontal == horizontal && e.vertical == vertical &&
            e.bits_per_pixel == bits_per_pixel && e.planes == planes && e.colours == colours)
            return row;
    }
    return -1;
}

}  // namespace frontend
