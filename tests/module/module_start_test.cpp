// Start, registration, module messages and end of the real modules, loaded through the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

using testmodule::ApiVersionOf;
using testmodule::ModuleTest;

// Ids of every registration call in call order, refused ones included, so duplicates and refusals
// stay countable.
std::vector<Int32> RegisteredIds() {
  std::vector<Int32> ids;
  for (const hostctl::RegistrationCall& call : hostctl::RegistrationCalls())
    ids.push_back(call.id);
  return ids;
}

// True if any call for the id was accepted; a refused call for the same id does not hide an
// accepted one.
Bool WasAccepted(Int32 id) {
  const auto& calls = hostctl::RegistrationCalls();
  return std::any_of(calls.begin(), calls.end(),
                     [id](const hostctl::RegistrationCall& call) { return call.id == id && call.accepted; });
}

// Start must print exactly this line; each module has its own.
const std::string kVersionLine21 = "Sparvo 2 Message :  Version 2.55 installed...";
const std::string kVersionLine20 = "Sparvo 2 Message :  Version 2.51 installed...";

// ---- version line ----

struct VersionCase {
  std::string module;
  std::string line;
};

// Gives gtest a readable parameter name instead of a byte dump of the struct.
void PrintTo(const VersionCase& c, std::ostream* os) {
  *os << c.module;
}

class VersionLineTest : public ModuleTest, public ::testing::WithParamInterface<VersionCase> {};

// The console holds exactly one line, so any other message printed during start fails this test.
TEST_P(VersionLineTest, StartPrintsOnlyTheVersionLine) {
  ASSERT_NE(LoadModule(GetParam().module, ApiVersionOf(GetParam().module)), nullptr);
  EXPECT_EQ(hostctl::ConsoleLines(), std::vector<std::string>{GetParam().line});
}

// Test names take the module name, e.g.
// BothModules/VersionLineTest/StartPrintsOnlyTheVersionLine/sparvo2.
INSTANTIATE_TEST_SUITE_P(BothModules, VersionLineTest,
                         ::testing::Values(VersionCase{"sparvo", kVersionLine21},
                                           VersionCase{"sparvo2", kVersionLine20}),
                         [](const auto& caseInfo) { return caseInfo.param.module; });

// ---- host API floor ----

struct FloorCase {
  std::string module;
  Int32 apiVersion;
  Bool accepted;
};

void PrintTo(const FloorCase& c, std::ostream* os) {
  *os << c.module << " at " << c.apiVersion;
}

class ApiFloorTest : public ModuleTest, public ::testing::WithParamInterface<FloorCase> {};

// Load is called directly with the case's API version; the result is handed to Keep before module_
// is compared.
TEST_P(ApiFloorTest, ModuleStartsOnlyFromItsFloorOn) {
  const FloorCase& c = GetParam();
  std::string error;
  Keep(hostctl::Module::Load(testpaths::ModuleFile(c.module), c.apiVersion, &error));
  EXPECT_EQ(module_ != nullptr, c.accepted) << error;
  // An accepted start registers the object; a refused one must leave no trace at all, neither
  // registration calls nor console lines.
  if (c.accepted) {
    EXPECT_TRUE(WasAccepted(1039909));
  } else {
    EXPECT_TRUE(hostctl::RegistrationCalls().empty());
    EXPECT_TRUE(hostctl::ConsoleLines().empty());
  }
}

// The floors lie between adjacent values: sparvo refuses 20999 and accepts 21000, while sparvo2
// refuses 20016 and accepts 20017.
INSTANTIATE_TEST_SUITE_P(
    Floors, ApiFloorTest,
    ::testing::Values(FloorCase{"sparvo", 20999, false}, FloorCase{"sparvo", 21000, true},
                      FloorCase{"sparvo", 20017, false}, FloorCase{"sparvo2", 20016, false},
                      FloorCase{"sparvo2", 20017, true}, FloorCase{"sparvo2", 21000, true}),
    [](const auto& caseInfo) {
      // Names like sparvo_20999 keep each floor case distinct.
      return caseInfo.param.module + "_" + std::to_string(caseInfo.param.apiVersion);
    });

// ---- registrations ----

struct ExpectedRegistration {
  // The expected values are read back from the host's stored plug-in, not from the registration
  // call itself.
  Int32 id;
  PLUGINTYPE type;
  std::string name;
  Int32 info;
  std::string description;
  Int32 diskLevel;
  Int32 priority;
  Int32 parentId;
  Int32 sortId;
};

// In the order of the module's start.
const std::vector<ExpectedRegistration> kRegistrations = {
    {1050198, PLUGINTYPE::PREFS, "Halcyra", 0, "", 0, 0, 0, 10000120},
    {1039920, PLUGINTYPE::SCENEHOOK, " SparvoData Hook", PLUGINFLAG_HIDE, "", 0, 2, 0, 0},
    {1039909, PLUGINTYPE::OBJECT, "Sparvo Object", 0x804, "Oquellmark", 2, 0, 0, 0},
    {1039908, PLUGINTYPE::VIDEOPOST, "Mirekta Quellmark", 6, "", 10000, 0, 0, 0},
    {1039914, PLUGINTYPE::SCENEHOOK, "Sparvo Renderer", PLUGINFLAG_HIDE, "", 0, 0, 0, 0},
    {1039918, PLUGINTYPE::COREMESSAGE, "", 0, "", 0, 0, 0, 0},
    {1039913, PLUGINTYPE::VIDEOPOST, "Sparvo Renderer", 2, "", 999999, 0, 0, 0},
    {1039917, PLUGINTYPE::SNAP, "Sparvo SNAP", 0x2000000, "", 0, 5000, -1, 0},
    {1040013, PLUGINTYPE::SCENELOADER, "Sparvo Loader", 0, "", 0, 0, 0, 0},
    {1039916, PLUGINTYPE::PREFS, "Sparvo - Prefs", 0, "halcyra_prefs", 0, 0, 1050198, 10000060},
    {1052741, PLUGINTYPE::SHADER, "Sparvo2 Hair Shader", 0, "XSpv_hair_Shader", 0, 0, 0, 0},
    {1039907, PLUGINTYPE::SHADER, "Sparvo2 Multi-Instance Shader", 0, "", 0, 0, 0, 0},
};

class RegistrationTest : public ModuleTest, public ::testing::WithParamInterface<std::string> {};

// Checks the exact number of calls, their order against kRegistrations and, for each one, the
// settings the host kept.
TEST_P(RegistrationTest, RegistersEveryPlugInInOrderWithItsSettings) {
  ASSERT_NE(LoadModule(GetParam(), ApiVersionOf(GetParam())), nullptr);

  const auto& calls = hostctl::RegistrationCalls();
  ASSERT_EQ(calls.size(), kRegistrations.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    const ExpectedRegistration& expected = kRegistrations[i];
    SCOPED_TRACE(expected.id);
    EXPECT_EQ(calls[i].id, expected.id);
    EXPECT_EQ(calls[i].type, expected.type);
    EXPECT_TRUE(calls[i].accepted);
    const BasePlugin* plugin = FindPlugin(expected.id, expected.type);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->GetName().GetStdString(), expected.name);
    EXPECT_EQ(plugin->GetInfo(), expected.info);
    EXPECT_EQ(plugin->description.GetStdString(), expected.description);
    EXPECT_EQ(plugin->diskLevel, expected.diskLevel);
    EXPECT_EQ(plugin->priority, expected.priority);
    EXPECT_EQ(plugin->parentId, expected.parentId);
    EXPECT_EQ(plugin->sortId, expected.sortId);
  }
  // The snap mode's help text is expected to equal its name.
  EXPECT_EQ(FindPlugin(1039917, PLUGINTYPE::SNAP)->helpText.GetStdString(), "Sparvo SNAP");
}

TEST_P(RegistrationTest, ObjectAndSnapModeCarryTheIcon) {
  ASSERT_NE(LoadModule(GetParam(), ApiVersionOf(GetParam())), nullptr);
  for (const Int32 id : {1039909, 1039917}) {
    // PLUGINTYPE::ANY finds the plug-in whatever its type; both icons are expected at 32x32.
    const BaseBitmap* icon = FindPlugin(id, PLUGINTYPE::ANY)->icon;
    ASSERT_NE(icon, nullptr) << id;
    EXPECT_EQ(icon->GetBw(), 32);
    EXPECT_EQ(icon->GetBh(), 32);
  }
}

TEST_P(RegistrationTest, ExistingParentPageOfAnotherProductIsLeftAlone) {
  // A factory returning null is enough, because only the page's registration and name matter here.
  const auto otherProductPage = []() -> NodeData* { return nullptr; };
  ASSERT_TRUE(RegisterPreferencePlugin(1050198, otherProductPage, "Other Product", "", 0, 1));

  ASSERT_NE(LoadModule(GetParam(), ApiVersionOf(GetParam())), nullptr);

  const std::vector<Int32> ids = RegisteredIds();
  // Exactly one call is recorded for the parent id, and the page keeps the other product's name,
  // while the module's own page 1039916 still hangs under that parent.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 1050198), 1);
  EXPECT_EQ(FindPlugin(1050198, PLUGINTYPE::PREFS)->GetName().GetStdString(), "Other Product");
  const BasePlugin* page = FindPlugin(1039916, PLUGINTYPE::PREFS);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->parentId, 1050198);
}

INSTANTIATE_TEST_SUITE_P(BothModules, RegistrationTest, ::testing::Values("sparvo", "sparvo2"));

// ---- failed registrations ----

struct RefusalCase {
  std::string module;
  std::vector<Int32> refused;
  std::vector<std::string> lines;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.module << " refusing";
  for (const Int32 id : c.refused)
    *os << " " << id;
}

class RefusedRegistrationTest : public ModuleTest, public ::testing::WithParamInterface<RefusalCase> {};

// Refusals are set up before the load, so they hit the start's own registration calls.
TEST_P(RefusedRegistrationTest, OnlyRendererAndSnapFailuresAreReportedAndStartGoesOn) {
  const RefusalCase& c = GetParam();
  for (const Int32 id : c.refused)
    hostctl::RefuseRegistration(id);

  ASSERT_NE(LoadModule(c.module, ApiVersionOf(c.module)), nullptr);

  // Only refusals of 1039913 and 1039917 print a line, and only for sparvo, ahead of the version
  // line; sparvo2 prints just its version line even when both are refused.
  EXPECT_EQ(hostctl::ConsoleLines(), c.lines);
  // A refusal does not cut the start short: every registration is still attempted, and only the
  // refused ids end up unaccepted.
  EXPECT_EQ(RegisteredIds().size(), kRegistrations.size());
  for (const ExpectedRegistration& registration : kRegistrations) {
    const Bool refused = std::find(c.refused.begin(), c.refused.end(), registration.id) != c.refused.end();
    EXPECT_EQ(WasAccepted(registration.id), !refused) << registration.id;
  }
}

// Several cases share a module, so the index makes the names unique, e.g. sparvo_case3.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRegistrationTest,
    ::testing::Values(RefusalCase{"sparvo",
                                  {1039913, 1039917},
                                  {"cant load spvrender", "cant load spvsnap", kVersionLine21}},
                      RefusalCase{"sparvo", {1039917}, {"cant load spvsnap", kVersionLine21}},
                      RefusalCase{"sparvo", {1039913}, {"cant load spvrender", kVersionLine21}},
                      RefusalCase{"sparvo", {1050198, 1039920, 1039909, 1039918, 1039907}, {kVersionLine21}},
                      RefusalCase{"sparvo2", {1039913, 1039917}, {kVersionLine20}}),
    [](const auto& caseInfo) { return caseInfo.param.module + "_case" + std::to_string(caseInfo.index); });

// The first host allocations of the start are the two arrays of the object's vertex attributes.
class AttributeAllocationTest : public ModuleTest, public ::testing::WithParamInterface<Int64> {};

TEST_P(AttributeAllocationTest, FailureLeavesTheObjectUnregisteredAndEndHarmless) {
  std::string error;
  // A first start leaves the module's icons in the host's cache for good; counted after it, the live
  // host blocks show only what the module itself holds.
  ASSERT_NE(hostctl::Module::Load(testpaths::ModuleFile("sparvo"), hostctl::kApiRelease21, &error), nullptr)
      << error;
  hostctl::ClearConsole();
  // The module is opened, initialised and given its resources step by step, so the allocation
  // failure can be aimed at Start alone.
  hostctl::Module* module = Keep(hostctl::Module::Open(testpaths::ModuleFile("sparvo"), &error));
  ASSERT_NE(module, nullptr) << error;
  ASSERT_TRUE(module->Init(hostctl::kApiRelease21));
  ASSERT_TRUE(module->SendMessage(MODULE_MESSAGE_INIT_RESOURCES));

  const Int64 liveBeforeStart = hostctl::LiveAllocationCount();
  // The parameter picks which of the start's allocations fails (0 or 1, named buffer or program
  // array by the instantiation), and only that one.
  hostctl::FailAllocations(GetParam(), 1);
  // Start still reports success despite the failed allocation.
  EXPECT_TRUE(module->Start());
  // Failures are cleared so that the checks and End allocate normally.
  hostctl::ClearAllocationFailures();

  const std::vector<Int32> ids = RegisteredIds();
  // The object is neither registered nor allocatable, while the registrations around it still
  // succeed and the console holds only the version line.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 1039909), 0);
  EXPECT_EQ(BaseObject::Alloc(1039909), nullptr);
  EXPECT_TRUE(WasAccepted(1039920));
  EXPECT_TRUE(WasAccepted(1039908));
  EXPECT_EQ(hostctl::ConsoleLines(), std::vector<std::string>{kVersionLine21});

  // The end frees what the start allocated and nothing else (the attribute array that was made
  // before the failure included), and says nothing.
  module->End();
  // The live count returns to the value taken before Start.
  EXPECT_EQ(hostctl::LiveAllocationCount(), liveBeforeStart);
  EXPECT_EQ(hostctl::ConsoleLines(), std::vector<std::string>{kVersionLine21});
}

INSTANTIATE_TEST_SUITE_P(BufferOrProgramArray, AttributeAllocationTest, ::testing::Values(0, 1));

// ---- module messages ----

TEST_F(ModuleTest, ResourceMessageFailsWithoutTheResourceFolder) {
  // A copy in an empty scratch folder has no resource folder beside it, so the resource message
  // fails while the probe still succeeds; unknown message ids such as 2 and -1 return false.
  const testpaths::ScratchDir folder;
  const std::filesystem::path copy = folder / "sparvo.so";
  std::filesystem::copy_file(testpaths::ModuleFile("sparvo"), copy);
  std::string error;
  hostctl::Module* module = Keep(hostctl::Module::Open(copy.string(), &error));
  ASSERT_NE(module, nullptr) << error;
  ASSERT_TRUE(module->Init(hostctl::kApiRelease21));

  EXPECT_FALSE(module->SendMessage(MODULE_MESSAGE_INIT_RESOURCES));
  EXPECT_TRUE(module->SendMessage(MODULE_MESSAGE_PROBE));
  EXPECT_FALSE(module->SendMessage(2));
  EXPECT_FALSE(module->SendMessage(-1));
}

// sparvo2 at its built location, with the resource folder beside it, at release 20.
TEST_F(ModuleTest, ResourceMessageSucceedsBesideTheResourceFolder) {
  std::string error;
  hostctl::Module* module = Keep(hostctl::Module::Open(testpaths::ModuleFile("sparvo2"), &error));
  ASSERT_NE(module, nullptr) << error;
  ASSERT_TRUE(module->Init(hostctl::kApiRelease20));
  EXPECT_TRUE(module->SendMessage(MODULE_MESSAGE_INIT_RESOURCES));
}

}  // namespace
