// Test support: reading drawn frames back and comparing two pictures with a tolerance.
#pragma once
#include <string>
#include <vector>

namespace pf::test {

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;  // RGBA, rows top to bottom
};

// The picture at path as RGBA; empty (0 x 0) when it cannot be read.
Image readPng(const std::string& path);

struct PixelDiff {
    double meanChannel = 0;  // mean absolute difference over the red, green and blue channels
    int far = 0;             // pixels where some colour channel differs by more than farAbove
};
// Compares two pictures of the same size (the caller checks the sizes).
PixelDiff comparePixels(const Image& a, const Image& b, int farAbove);

}  // namespace pf::test
