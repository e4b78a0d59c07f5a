#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The colour of one pixel of the X screen, as 0xRRGGBB.
std::optional<std::uint32_t> screen_pixel(int x, int y);

// The screen position of the top-left corner of the toplevel with this title.
std::optional<std::pair<int, int>> toplevel_origin(const std::string& title);

// Runs a command line (xdotool) and returns whether it exited with status 0.
bool run_command(const std::string& command_line);

// Whether the toplevel with this title is minimised, as GDK reports it.
bool toplevel_minimised(const std::string& title);

// The colours of a rectangle of the X screen, row by row, as 0xRRGGBB.
std::vector<std::uint32_t> screen_region(int x, int y, int width, int height);
