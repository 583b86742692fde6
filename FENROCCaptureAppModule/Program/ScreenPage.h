#pragma once
// The screen's page: the key window's latest picture at its size in points, reloaded on each
// event of the stream; pointer presses, drags and the wheel on it become touches and scrolls in
// window coordinates, typed keys go to the first responder, and buttons beside the picture work
// the device (background and foreground, sleep, network, a URL opened from another app).

#include <string>

std::string screenPage(const std::string& token, double scale);
