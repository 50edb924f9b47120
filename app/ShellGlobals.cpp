/*
 * Defines the program-wide objects and gives the plain values their starting state: zero counts
 * and sizes, an unknown render target format.
 */
#include "app/ShellGlobals.h"

std::string g_rootDir;
std::string g_datDir;

YProfile g_configIni;
YDXEnum g_renderDevice;
YDXDevice g_renderOutputs[2];
vtn::visual::SceneState g_scene;
TextureCache g_textureCache;
// A plain pointer: static destruction does not delete what it points to.
vtn::visual::CSceneComposer* g_compositor = nullptr;
std::unique_ptr<YDXFont> g_overlayFont;
ShapeInstanceTable g_shapeTable{};

int g_windowX = 0;
int g_windowY = 0;

int g_adapterCount = 0;
float g_textureWidth[2] = {};
float g_textureHeight[2] = {};
uint64_t g_totalVideoMemory = 0;
uint64_t g_freeVideoMemory = 0;
uint64_t g_videoMemoryNeed = 0;
vtn::gfx::Format g_renderTargetFormat = vtn::gfx::Format::Unknown;

int g_appStarted = 0;
int g_voiceStarted = 0;
std::unique_ptr<YDibDC> g_captureImage;
