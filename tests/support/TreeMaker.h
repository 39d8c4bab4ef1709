// Shader trees made on a headless host session as the module's builder
// makes them, and small images written to the temporary folder, for the
// preview tests and benchmarks.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "PBRContract.h"
#include "scene/HostComponents.h"
#include "session/HostSession.h"
#include "preview/BallRenderer.h"
#include "scene/ImageFiles.h"

namespace preview_test {

// A square image of `side` pixels whose four quarters have the given colours
// (top left, top right, bottom left, bottom right), three bytes a pixel.
inline std::vector<uint8> quarters(int side, const uint8 (&colors)[4][3]) {
  std::vector<uint8> rgb;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const uint8* c = colors[(y < side / 2 ? 0 : 2) + (x < side / 2 ? 0 : 1)];
      rgb.insert(rgb.end(), c, c + 3);
    }
  return rgb;
}

inline std::vector<uint8> filled(int side, uint8 r, uint8 g, uint8 b) {
  const uint8 same[4][3] = {{r, g, b}, {r, g, b}, {r, g, b}, {r, g, b}};
  return quarters(side, same);
}

// Writes a PNG of `side` x `side` pixels to the temporary folder.
inline std::string writeImage(const std::string& name, int side, const std::vector<uint8>& rgb) {
  const std::string path = (std::filesystem::temp_directory_path() / name).generic_string();
  std::string problem;
  if (!host::writePngFile(path, side, side, rgb.data(), problem)) return {};
  return path;
}

// Nodes made through the session's services; they live until release().
class TreeMaker {
 public:
  explicit TreeMaker(host::Session& session) : fSession(session) {}

  IHostShaderNode* value(real32 v) { return keep([&](IHostShaderNode** out) { utilities().newValueNode(v, out); }); }
  IHostShaderNode* color(real32 r, real32 g, real32 b) {
    return keep([&](IHostShaderNode** out) { utilities().newColorNode(r, g, b, out); });
  }
  // A texture map node on a texture loaded from `path`, as the builder makes it.
  IHostShaderNode* texture(const std::string& path, bool invert = false) {
    HostTextureRef t = loadTexture(path, invert);
    const MappingRecord mapping{};
    return keep([&](IHostShaderNode** out) { utilities().newTextureMapNode(t.get(), &mapping, out); });
  }
  // The host's normal-map component on the texture of `path`.
  IHostShaderNode* normalMap(const std::string& path) {
    HostTextureRef t = loadTexture(path, false);
    auto nmap = host::makeHostComponent(pbrcontract::codes::kNormalMap);
    IHostTexture* texture = t.get();
    nmap->setParameter(fourCC("TMap"), &texture, 1);
    return keepNode(static_cast<IHostShaderNode*>(nmap.get()));
  }
  IHostShaderNode* component(uint32 code, const std::vector<std::pair<uint32, IHostShaderNode*>>& params) {
    auto node = host::makeHostComponent(code);
    for (auto [key, input] : params) node->setParameter(key, &input, 1);
    return keepNode(static_cast<IHostShaderNode*>(node.get()));
  }
  struct Surface {
    IHostShaderNode* color = nullptr;
    IHostShaderNode* reflectivity = nullptr;
    IHostShaderNode* glossiness = nullptr;
    IHostShaderNode* normal = nullptr;
    IHostShaderNode* reflection = nullptr;
    IHostShaderNode* refraction = nullptr;
    IHostShaderNode* refractionIndex = nullptr;
    IHostShaderNode* emission = nullptr;
    IHostShaderNode* opacity = nullptr;
  };
  IHostShaderNode* surface(const Surface& s) {
    return keep([&](IHostShaderNode** out) {
      utilities().newMultiChannelShader(s.color, s.reflectivity, s.glossiness, s.normal, s.reflection, s.refraction,
                                        s.refractionIndex, s.emission, out, s.opacity, 1.0f);
    });
  }
  // A module shader by class code, with inputs "Sh0k" = node.
  IHostShaderNode* moduleShader(uint32 code, const std::vector<std::pair<int, IHostShaderNode*>>& inputs) {
    TMCCountedPtr<host::ModuleShaderNode> node = fSession.shaderNode(code);
    if (!node) return nullptr;
    for (auto [k, input] : inputs) {
      const char key[5] = {'S', 'h', '0', static_cast<char>('0' + k), '\0'};
      node->setParameter(fourCC(key), &input, 1);
    }
    return keepNode(static_cast<IHostShaderNode*>(node.get()));
  }
  // The lighting model over a surface, as the builder's root.
  IHostShaderNode* lit(IHostShaderNode* surfaceShader, const std::vector<std::pair<int, IHostShaderNode*>>& more = {}) {
    std::vector<std::pair<int, IHostShaderNode*>> inputs = {{0, surfaceShader}};
    inputs.insert(inputs.end(), more.begin(), more.end());
    return moduleShader(pbrcontract::codes::kCorvane, inputs);
  }
  // The lighting model of the host for trees that hold none.
  I3DExShader* fallbackLighting() {
    if (!fFallback) fFallback = fSession.shaderNode(pbrcontract::codes::kCorvane);
    return fFallback ? fFallback->shader() : nullptr;
  }

  // Renders `root` onto the ball, in the default studio unless another is
  // given.
  host::preview::LinearImage render(IHostShaderNode* root, int size, unsigned threads = 1,
                                    const host::preview::Studio& studio = host::preview::Studio::standard()) {
    std::vector<host::preview::LinearImage> images;
    std::string problem;
    if (!host::preview::renderBalls({host::preview::ballShaderFor(root, fallbackLighting())}, studio, size, threads,
                                    images, problem))
      return {};
    return images.front();
  }

  void release() {
    fNodes.clear();
    fTextures.clear();
    fFallback.reset();
  }

 private:
  using HostTextureRef = TMCCountedPtr<host::HostTexture>;
  host::HostSceneUtilities& utilities() { return fSession.sceneUtilities(); }

  // A texture with its pixels decoded, as a preview leaves it.
  HostTextureRef loadTexture(const std::string& path, bool invert) {
    HostTextureRef t = host::makeHostObject<host::HostTexture>();
    t->path = path;
    t->loaded = true;
    t->hasParams = true;
    t->params.bytes[11] = invert ? 1 : 0;
    t->pixels = host::decodeImageFile(path).image;
    fTextures.push_back(t);
    return t;
  }
  template <class Make>
  IHostShaderNode* keep(Make make) {
    TMCCountedPtr<IHostShaderNode> node;
    make(node.put());
    fNodes.push_back(node);
    return node.get();
  }
  IHostShaderNode* keepNode(IHostShaderNode* node) {
    fNodes.emplace_back(node);
    return node;
  }

  host::Session& fSession;
  std::vector<TMCCountedPtr<IHostShaderNode>> fNodes;
  std::vector<HostTextureRef> fTextures;
  TMCCountedPtr<host::ModuleShaderNode> fFallback;
};

}  // namespace preview_test
