// The sensor page's files, compiled into the simulator by the build
// (embed.cmake turns page/ into a table): the page needs no file and no
// address outside the simulator.
#ifndef SENSOR_SIM_WEB_ASSETS_H
#define SENSOR_SIM_WEB_ASSETS_H

#include <cstddef>

namespace sensorsim {
namespace web {

struct WebAsset {
    const char* path;         // "/", "/sensor.js"
    const char* contentType;  // "text/html; charset=utf-8"
    const unsigned char* data;
    size_t size;
};

extern const WebAsset kWebAssets[];
extern const size_t kWebAssetCount;

}  // namespace web
}  // namespace sensorsim

#endif
