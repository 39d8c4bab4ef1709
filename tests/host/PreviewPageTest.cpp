// The preview folder: safe image file names, the contact-sheet page, the
// montage, and a whole preview written with a texture that cannot be
// decoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "LinkedModule.h"
#include "PreviewTestSupport.h"
#include "preview/ContactSheet.h"
#include "preview/FileNames.h"
#include "preview/Montage.h"
#include "preview/Preview.h"
#include "preview/ToneMap.h"
#include "scene/TextureDecoder.h"
#include "scene/TextureNodes.h"

namespace {

namespace pv = host::preview;

// The page's text without the places where paths may break.
std::string withoutBreaks(std::string page) {
  // The search resumes at the place just erased, because the text after the five characters of the
  // tag has moved down to that index; resuming further on could step over a break that follows
  // directly.
  for (size_t at = page.find("<wbr>"); at != std::string::npos; at = page.find("<wbr>", at)) page.erase(at, 5);
  return page;
}

// A file name is the index, padded to three digits, a dash and the cleaned name. Each forbidden or
// control character and each byte that is not valid UTF-8 becomes one underscore, so "bad" with
// two stray bytes ends in two. Dots and spaces at the end are dropped, and a name with nothing
// left, such as "..", counts as unnamed just like an absent one. Padding is a minimum: 1234 keeps
// its four digits.
TEST(PreviewFiles, NamesAreSafeOnWindowsAndLinux) {
  struct Case {
    size_t index;
    std::optional<std::string> name;
    const char* file;
  };
  const Case cases[] = {
      {0, std::string("Brick_Wall PBR"), "000-Brick_Wall PBR.png"},
      {7, std::string("a<b>c:d\"e/f\\g|h?i*j"), "007-a_b_c_d_e_f_g_h_i_j.png"},
      {12, std::string("tab\there\x01"), "012-tab_here_.png"},
      {3, std::string("trailing. . "), "003-trailing.png"},
      {4, std::string("caf\xC3\xA9 \xE2\x9C\x93"), "004-caf\xC3\xA9 \xE2\x9C\x93.png"},  // UTF-8 stays
      {5, std::string("bad\xFF\xC3"), "005-bad__.png"},                                   // not UTF-8
      {6, std::string(".."), "006-unnamed.png"},
      {8, std::nullopt, "008-unnamed.png"},
      {1234, std::string("x"), "1234-x.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(pv::previewFileName(c.index, c.name), c.file);
  // The limit of 80 applies to the name alone; the number and the extension come on top of it.
  EXPECT_EQ(pv::previewFileName(0, std::string(300, 'n')), "000-" + std::string(80, 'n') + ".png");
}

TEST(PreviewFiles, PageEscapesTextAndNeedsNothingFromElsewhere) {
  host::Json texture = host::Json::object();
  texture.set("texture", host::Json::string("/maps/<b>.png"));
  texture.set("invert", host::Json::boolean(true));
  host::Json op = host::Json::object();
  op.set("op", host::Json::string("smul"));
  host::Json args = host::Json::array();
  args.push(texture);
  args.push(host::Json::null());
  op.set("args", std::move(args));
  pv::SheetEntry entry;
  entry.index = 0;
  entry.name = "<script>alert(1)</script> & \xFF";
  entry.image = "000-x y.png";
  entry.tree = op;
  entry.missing = {"/maps/<b>.png"};
  entry.undecodable = {"/maps/<b>.png"};
  std::string page = pv::contactSheetPage("T", 64, {entry});
  EXPECT_NE(page.find("/<wbr>maps/<wbr>"), std::string::npos);  // paths break after their separators
  page = withoutBreaks(page);
  // The page's own script and its tree data only; no markup in the data
  // can end its block.
  const std::string data = "<script type=\"application/json\" class=\"trees\">";
  EXPECT_EQ(page.find("<script"), page.find(data));
  EXPECT_EQ(page.find("<script", page.find(data) + 1), page.rfind("<script>"));
  const std::string block = page.substr(page.find(data), page.find("</script>", page.find(data)) - page.find(data));
  EXPECT_EQ(block.find("</"), std::string::npos) << block;
  EXPECT_NE(block.find("\"op smul <span class=words>(multiply)<\\/span>\""), std::string::npos) << block;
  // The tree is not in the markup until it is opened.
  EXPECT_NE(page.find("<details data-tree=\"\"><summary>Node tree</summary><ul class=\"tree\"></ul></details>"),
            std::string::npos);
  EXPECT_EQ(page.substr(0, page.find(data)).find("<li>"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; \xEF\xBF\xBD"), std::string::npos);
  EXPECT_NE(page.find("href=\"000-x%20y.png\"><img data-src=\"000-x%20y.png\""), std::string::npos);
  EXPECT_NE(page.find("/maps/&lt;b&gt;.png (cannot be decoded)"), std::string::npos);
  EXPECT_NE(page.find("<details"), std::string::npos);
  // The search finds the card by its texture's file name and its node
  // kinds as well as its name (which the card shows).
  EXPECT_NE(page.find("data-search=\"smul multiply texture &lt;b&gt;.png\""), std::string::npos);
  EXPECT_NE(page.find("<span class=path>/maps/\",\"&lt;b&gt;.png<\\/span> <span class=note>inverted<\\/span> "
                      "<span class=bad>cannot be decoded<\\/span>\""),
            std::string::npos)
      << page;
  for (const char* outside : {"http:", "https:", "//", "<link", "@import", "url("})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
}

TEST(PreviewFiles, MontageScalesDownInRowsOfFourUpToItsLimit) {
  struct Case {
    size_t count;
    int width, height;
  };
  const Case cases[] = {{5, 4 * 128 + 5 * 4, 2 * 128 + 3 * 4},
                        {1, 128 + 2 * 4, 128 + 2 * 4},
                        {3000, 4 * 128 + 5 * 4, 16 * 128 + 17 * 4}};
  for (const Case& c : cases) {
    pv::Montage m(c.count, 256, 128);
    EXPECT_EQ(m.width(), c.width);
    EXPECT_EQ(m.height(), c.height);
  }
  EXPECT_TRUE(pv::Montage(0, 256, 128).rgb().empty());
  // A ball in its place, averaged down from two by two pixels.
  pv::LinearImage image;
  image.size = 32;
  image.pixels.assign(32 * 32, pv::Vec3{});
  for (int y = 0; y < 32; y += 2)
    for (int x = 0; x < 32; ++x) image.pixels[static_cast<size_t>(y * 32 + x)] = pv::Vec3{2, 2, 2};
  pv::Montage m(2, 32, 16);
  m.place(1, image, 71);
  const auto at = [&](int x, int y) { return m.rgb()[static_cast<size_t>((y * m.width() + x) * 3)]; };
  uint8 shown[3];
  pv::displayPixel({1, 1, 1}, shown);
  EXPECT_EQ(at(4 + 20 + 8, 4 + 8), shown[0]);
  EXPECT_EQ(at(4 + 8, 4 + 8), 24);  // ball 0 not placed: the ground
  // Its label, 71, in its top left corner: the top bar of the 7, a dark
  // gap, and the 1's stem.
  EXPECT_EQ(at(24 + 1 + 1, 4 + 1 + 1), 235);
  EXPECT_EQ(at(24 + 1 + 4, 4 + 1 + 1), 16);
  EXPECT_EQ(at(24 + 1 + 6, 4 + 1 + 3), 235);
  // A name beside the index, in capitals, as much of it as fits the tile.
  pv::LinearImage big;
  big.size = 128;
  big.pixels.assign(128 * 128, pv::Vec3{});
  pv::Montage named(2, 128, 128);
  named.place(0, big, 5, std::string("ab"));
  named.place(1, big, 6, std::string("caf\xC3\xA9 ") + std::string(40, 'w'));
  const auto dot = [&](int x, int y) { return named.rgb()[static_cast<size_t>((y * named.width() + x) * 3)]; };
  // "5 AB" in dots of 2 px: the A's top row is dark, light, dark.
  EXPECT_EQ(dot(5 + (1 + 2 * 4) * 2, 5 + 2), 16);
  EXPECT_EQ(dot(5 + (1 + 2 * 4 + 1) * 2, 5 + 2), 235);
  EXPECT_EQ(dot(5 + (1 + 3 * 4 + 1) * 2, 5 + 2), 235);  // the B's top row
  EXPECT_NE(dot(5 + (1 + 4 * 4) * 2 + 2, 5), 16);          // the box ends after the B
  // "6 CAF? WWW...": the "?" for the accented letter, cut to the 15
  // characters that fit in 126 px.
  const int second = 4 + 128 + 4 + 1;
  EXPECT_EQ(dot(second + (1 + 5 * 4) * 2, 5 + 2), 235);  // the "?"'s top row: light, light, dark
  EXPECT_EQ(dot(second + (1 + 5 * 4 + 2) * 2, 5 + 2), 16);
  EXPECT_EQ(dot(second + (15 * 4 + 1) * 2 - 1, 5), 16);
  EXPECT_NE(dot(second + (15 * 4 + 1) * 2, 5), 16);
}

// A whole preview: one image per entry, the page, the montage; a texture
// that exists but cannot be decoded is reported and the ball still renders.
TEST(PreviewFiles, WritesEveryImageThePageAndReportsUndecodableTextures) {
  host::Session session(testing_support::modulePath());
  std::string error;
  ASSERT_TRUE(session.start(error)) << error;
  {
    preview_test::TreeMaker tree(session);
    const std::string broken = preview_test::writeImage("broken.png", 4, preview_test::filled(4, 1, 2, 3));
    std::filesystem::resize_file(broken, 40);
    preview_test::TreeMaker::Surface s;
    s.color = tree.texture(broken);
    std::vector<pv::PreviewEntry> entries(2);
    entries[0].name = "Broken";
    entries[0].root = tree.lit(tree.surface(s));
    entries[0].missing = {"/gone.png"};
    entries[1].root = tree.lit(tree.surface({}));
    const std::string folder = (std::filesystem::temp_directory_path() / "made" / "here").generic_string();
    ASSERT_TRUE(pv::preparePreviewFolder(folder, error)) << error;
    pv::PreviewSettings settings;
    settings.size = 32;
    settings.title = "test";
    pv::PreviewFiles files;
    ASSERT_TRUE(pv::writePreview(folder, entries, settings, tree.fallbackLighting(), files, error)) << error;
    ASSERT_EQ(files.images.size(), 2u);
    EXPECT_EQ(std::filesystem::path(files.images[0]).filename().string(), "000-Broken.png");
    EXPECT_EQ(std::filesystem::path(files.images[1]).filename().string(), "001-unnamed.png");
    // Only the one with missing textures is crossed by magenta stripes,
    // over half the ball or more, reaching every side of it.
    const pv::BallCamera camera(32);
    for (size_t i = 0; i < files.images.size(); ++i) {
      const host::DecodedImage d = host::decodeImageFile(files.images[i]);
      ASSERT_TRUE(d.image) << files.images[i];
      EXPECT_EQ(d.image->width(), 32);
      int ball = 0, magenta = 0, sides = 0;
      pv::BallHit hit;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          if (!pv::hitBall(camera.ray(x, y), hit)) continue;
          const TColorRGBA c = host::sampleTexture(*d.image, (x + 0.5f) / 32, 1.0f - (y + 0.5f) / 32, false, false);
          const bool marked = c.r > 0.9f && c.g < 0.1f && c.b > 0.9f;
          ++ball;
          magenta += marked ? 1 : 0;
          if (marked) sides |= (x < 10 ? 1 : 0) | (x > 21 ? 2 : 0) | (y < 10 ? 4 : 0) | (y > 21 ? 8 : 0);
        }
      if (i == 0) {
        EXPECT_GE(2 * magenta, ball);
        EXPECT_EQ(sides, 15);
      } else {
        EXPECT_EQ(magenta, 0);
      }
    }
    EXPECT_EQ(files.undecodable, std::vector<std::string>{broken});
    EXPECT_TRUE(std::filesystem::exists(folder + "/contact-sheet.png"));
    std::ifstream in(files.page);
    std::stringstream text;
    text << in.rdbuf();
    const std::string page = withoutBreaks(text.str());
    EXPECT_NE(page.find("/gone.png"), std::string::npos);
    EXPECT_NE(page.find(broken + " (cannot be decoded)"), std::string::npos);
    EXPECT_EQ(files.marked, std::vector<size_t>{0});
    // Both cards' trees, as data, and no tree in the markup.
    EXPECT_NE(page.find("\"m0\":[0,"), std::string::npos) << page;
    EXPECT_NE(page.find("\"m1\":[0,"), std::string::npos);
    EXPECT_EQ(page.substr(0, page.find("<script")).find("<details open>"), std::string::npos);
    tree.release();
  }
  std::vector<std::string> problems;
  EXPECT_EQ(session.teardown(problems), host::Teardown::Clean) << ::testing::PrintToString(problems);
}

// More master shaders than one batch renders: those after the first batch
// get their textures decoded again and look the same.
TEST(PreviewFiles, LaterBatchesDecodeTheirTexturesAgain) {
  host::Session session(testing_support::modulePath());
  std::string error;
  ASSERT_TRUE(session.start(error)) << error;
  {
    preview_test::TreeMaker tree(session);
    const std::string red = preview_test::writeImage("red.png", 4, preview_test::filled(4, 250, 10, 10));
    std::vector<pv::PreviewEntry> entries(40);
    // Every entry gets a texture node of its own, all naming the same file.
    for (pv::PreviewEntry& entry : entries) {
      preview_test::TreeMaker::Surface s;
      s.color = tree.texture(red);
      entry.root = tree.lit(tree.surface(s));
    }
    const std::string folder = (std::filesystem::temp_directory_path() / "batches").generic_string();
    ASSERT_TRUE(pv::preparePreviewFolder(folder, error)) << error;
    pv::PreviewSettings settings;
    settings.size = 16;
    pv::PreviewFiles files;
    ASSERT_TRUE(pv::writePreview(folder, entries, settings, tree.fallbackLighting(), files, error)) << error;
    ASSERT_EQ(files.images.size(), entries.size());
    // The first image comes from the first batch and the last from a later one, so comparing them
    // spans the release of pixels between batches.
    const host::DecodedImage first = host::decodeImageFile(files.images.front());
    const host::DecodedImage last = host::decodeImageFile(files.images.back());
    ASSERT_TRUE(first.image && last.image);
    const TColorRGBA a = host::sampleTexture(*first.image, 0.5f, 0.5f, false, false);
    const TColorRGBA b = host::sampleTexture(*last.image, 0.5f, 0.5f, false, false);
    // Red well above green shows that the texture was really used; without this, two balls that
    // had both lost it would still compare equal.
    EXPECT_GT(a.r, 4 * a.g);
    EXPECT_EQ(a.r, b.r);
    EXPECT_EQ(a.g, b.g);
    tree.release();
  }
  std::vector<std::string> problems;
  EXPECT_EQ(session.teardown(problems), host::Teardown::Clean) << ::testing::PrintToString(problems);
}

// The batch budget (--max-memory) bounds how many balls a batch holds, one
// at the least, and changes no image.
TEST(PreviewFiles, ASmallerBatchBudgetRendersFewerBallsABatchAndTheSameImages) {
  host::Session session(testing_support::modulePath());
  std::string error;
  ASSERT_TRUE(session.start(error)) << error;
  {
    preview_test::TreeMaker tree(session);
    const std::string red = preview_test::writeImage("budget-red.png", 4, preview_test::filled(4, 250, 10, 10));
    std::vector<pv::PreviewEntry> entries(6);
    for (pv::PreviewEntry& entry : entries) {
      preview_test::TreeMaker::Surface s;
      s.color = tree.texture(red);
      entry.root = tree.lit(tree.surface(s));
    }
    const size_t ballBytes = 32 * 32 * sizeof(pv::Vec3);
    struct Case {
      size_t budget;
      size_t batches;
    };
    std::vector<std::string> expected;
    for (const Case c : {Case{pv::kDefaultBatchBytes, 1}, Case{ballBytes * 5 / 2, 3}, Case{1, 6}}) {
      SCOPED_TRACE(c.budget);
      const std::string folder = (std::filesystem::temp_directory_path() / "batch-budget").generic_string();
      ASSERT_TRUE(pv::preparePreviewFolder(folder, error)) << error;
      pv::PreviewSettings settings;
      settings.size = 32;
      settings.samples = 2;
      settings.batchBytes = c.budget;
      pv::PreviewFiles files;
      ASSERT_TRUE(pv::writePreview(folder, entries, settings, tree.fallbackLighting(), files, error)) << error;
      EXPECT_EQ(files.batches, c.batches);
      std::vector<std::string> images;
      for (const std::string& path : files.images) {
        std::ifstream in(path, std::ios::binary);
        images.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      if (expected.empty()) expected = images;
      EXPECT_EQ(images, expected);
    }
    tree.release();
  }
  std::vector<std::string> problems;
  EXPECT_EQ(session.teardown(problems), host::Teardown::Clean) << ::testing::PrintToString(problems);
}

// Past 64 balls the montage continues in contact-sheet-2.png; the manifest
// names every file written, and a later preview into the folder removes
// those and nothing else, even names of the same pattern.
TEST(PreviewFiles, LaterPreviewRemovesOnlyTheFilesOfTheManifest) {
  namespace fs = std::filesystem;
  host::Session session(testing_support::modulePath());
  std::string error;
  ASSERT_TRUE(session.start(error)) << error;
  {
    preview_test::TreeMaker tree(session);
    const std::string folder = (fs::temp_directory_path() / "manifest").generic_string();
    fs::remove_all(folder);
    ASSERT_TRUE(pv::preparePreviewFolder(folder, error)) << error;
    const auto preview = [&](size_t count) {
      std::vector<pv::PreviewEntry> entries(count);
      for (pv::PreviewEntry& entry : entries) entry.root = tree.lit(tree.surface({}));
      pv::PreviewSettings settings;
      settings.size = 16;
      settings.samples = 1;
      pv::PreviewFiles files;
      EXPECT_TRUE(pv::writePreview(folder, entries, settings, tree.fallbackLighting(), files, error)) << error;
    };
    preview(65);
    EXPECT_TRUE(fs::exists(folder + "/064-unnamed.png"));
    EXPECT_TRUE(fs::exists(folder + "/contact-sheet-2.png"));
    for (const char* mine : {"notes.txt", "099-mine.png", "contact-sheet-old.png", "index-x.html"})
      std::ofstream(folder + "/" + mine) << "mine";
    // A further page of a larger preview goes as its own; a name no
    // preview writes stays though the manifest names it.
    std::ofstream(folder + "/index-2.html") << "page";
    std::ofstream(folder + "/preview-manifest.txt", std::ios::app) << "index-2.html\nindex-x.html\n";
    preview(1);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"000-unnamed.png", "099-mine.png", "contact-sheet-old.png",
                                              "contact-sheet.png", "index-x.html", "index.html", "notes.txt",
                                              "preview-manifest.txt"}));
    std::ifstream in(folder + "/preview-manifest.txt");
    std::stringstream manifest;
    manifest << in.rdbuf();
    EXPECT_EQ(manifest.str(), "000-unnamed.png\ncontact-sheet.png\nindex.html\n");
    tree.release();
  }
  std::vector<std::string> problems;
  EXPECT_EQ(session.teardown(problems), host::Teardown::Clean) << ::testing::PrintToString(problems);
}

// A texture larger than a ball can show is reduced as it is decoded.
TEST(PreviewFiles, LargeTexturesAreReducedAsTheyAreDecoded) {
  host::Session session(testing_support::modulePath());
  std::string error;
  ASSERT_TRUE(session.start(error)) << error;
  {
    preview_test::TreeMaker tree(session);
    IHostShaderNode* map = tree.texture(preview_test::writeImage("large.png", 512, preview_test::filled(512, 9, 99, 199)));
    preview_test::TreeMaker::Surface s;
    s.color = map;
    host::TextureDecoder decoder(64);
    // Attaching decodes the textures of the tree and puts the pixels on its nodes, so the node can
    // be looked at only afterwards. An empty result means that none failed.
    EXPECT_TRUE(decoder.attach(tree.lit(tree.surface(s))).empty());
    const auto* node = dynamic_cast<host::TextureMapNode*>(map);
    ASSERT_TRUE(node && node->texture && node->texture->pixels);
    EXPECT_EQ(node->texture->pixels->width(), 64);
    // 64 x 64 pixels of four bytes take 16384 bytes; a third more, as a chain of halved copies
    // would need, makes 21845, and 64 spare bytes bring the bound to 21909. The full 512 x 512
    // image would take 1048576.
    EXPECT_LE(decoder.pixelBytes(), size_t{64 * 64 * 4 * 4 / 3 + 64});
    decoder.releasePixels();
    EXPECT_EQ(decoder.pixelBytes(), 0u);
    tree.release();
  }
  std::vector<std::string> problems;
  EXPECT_EQ(session.teardown(problems), host::Teardown::Clean) << ::testing::PrintToString(problems);
}

// A regular file stands where the folder should be, first as the folder itself and then as its
// parent; neither can become a directory, and a reason has to be given.
TEST(PreviewFiles, FolderThatCannotBeWrittenIsRefused) {
  const std::string file = preview_test::writeImage("plain.png", 2, preview_test::filled(2, 0, 0, 0));
  std::string problem;
  EXPECT_FALSE(pv::preparePreviewFolder(file, problem));
  EXPECT_FALSE(pv::preparePreviewFolder(file + "/below", problem));
  EXPECT_FALSE(problem.empty());
}

}  // namespace

namespace {
// A printed tree like an imported material's: the lighting model over a
// surface with two textures.
host::Json materialTree(size_t index) {
  const auto texture = [&](const char* role) {
    host::Json t = host::Json::object();
    t.set("texture", host::Json::string("/library/Runtime/Textures/Material_" + std::to_string(index) + "_" + role + ".png"));
    t.set("invert", host::Json::boolean(false));
    return t;
  };
  const auto op = [](host::Json a, host::Json b) {
    host::Json o = host::Json::object();
    o.set("op", host::Json::string("smul"));
    host::Json args = host::Json::array();
    args.push(std::move(a));
    args.push(std::move(b));
    o.set("args", std::move(args));
    return o;
  };
  const auto value = [](double v) {
    host::Json o = host::Json::object();
    o.set("value", host::Json::number(v));
    return o;
  };
  host::Json surface = host::Json::object();
  surface.set("color", op(texture("albedo"), value(0.8)));
  surface.set("reflectivity", value(0.2));
  surface.set("glossiness", op(texture("roughness"), value(0.5)));
  for (const char* key : {"normal", "reflection", "refraction", "refractionIndex", "emission", "opacity"})
    surface.set(key, host::Json::null());
  surface.set("normalStrength", host::Json::number(1));
  host::Json wrapped = host::Json::object();
  wrapped.set("surface", std::move(surface));
  host::Json params = host::Json::object();
  params.set("Sh00", std::move(wrapped));
  params.set("Sh01", value(0));
  host::Json component = host::Json::object();
  component.set("component", host::Json::string("Crvl"));
  component.set("params", std::move(params));
  return component;
}
}  // namespace

// The page of a large library stays small: trees are data, not markup, and
// a card is a handful of elements until its tree is opened.
TEST(PreviewFiles, PageOfFiveThousandStaysSmall) {
  constexpr size_t kCards = 5000;
  pv::ContactSheetWriter writer("Library", 64, kCards);
  std::string page;
  for (size_t i = 0; i < kCards; ++i) {
    pv::SheetEntry e;
    e.index = i;
    e.name = "Material_" + std::to_string(i) + " PBR";
    e.image = pv::previewFileName(i, e.name);
    e.tree = materialTree(i);
    if (i % 3 == 0) e.missing = {"/library/Runtime/Textures/Material_" + std::to_string(i) + "_albedo.png"};
    writer.add(e);
    if (i % 32 == 31) {
      writer.flushTrees();
      page += writer.take();
    }
  }
  page += writer.finish();
  EXPECT_LT(page.size(), size_t{5} << 20);
  // Elements outside the tree data and the script: at most 12 a card.
  size_t elements = 0;
  for (size_t at = 0; (at = page.find('<', at)) != std::string::npos; ++at) {
    if (page.compare(at, 7, "<script") == 0) {
      at = page.find("</script>", at);
      continue;
    }
    if (page[at + 1] != '/' && page[at + 1] != '!') ++elements;
  }
  EXPECT_LE(elements, 12 * kCards) << elements;
  // Every card's tree is in the data, in blocks that share their snippets.
  EXPECT_NE(page.find("\"m4999\":["), std::string::npos);
  size_t count = 0;
  for (size_t at = page.find("class=\"trees\""); at != std::string::npos; at = page.find("class=\"trees\"", at + 1)) ++count;
  EXPECT_GE(count, 2u);
  EXPECT_LE(count, 1 + page.size() / (size_t{256} << 10));
}

// A preview of more cards than a page holds continues on further pages,
// each linking to the others; a later preview removes them as its own.
TEST(PreviewFiles, PagesLinkToEachOther) {
  pv::ContactSheetWriter writer("Library", 64, 2);
  writer.setPages(1, 3, 10000, 20002);
  pv::SheetEntry e;
  e.index = 10000;
  e.image = "10000-x.png";
  writer.add(e);
  const std::string page = writer.finish();
  EXPECT_NE(page.find("Master shaders 10000 to 10001 of 20002; the search and the check box keep to this page. "
                      "Pages: <a href=\"index.html\">1</a> <b>2</b> <a href=\"index-3.html\">3</a></p>"),
            std::string::npos)
      << page;
  EXPECT_EQ(pv::contactSheetPageName(0), pv::kPageName);
  EXPECT_EQ(pv::contactSheetPageName(11), "index-12.html");
}
