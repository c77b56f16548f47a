// Whether the machine has a GPU the web engine can draw with, told from the device folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <wx/filefn.h>

#include "platform/webkit.h"
#include "support/testutil.h"

TEST(GpuRenderNode, OnlyARenderNodeThisProcessMayOpenCounts)
{
    struct Node
    {
        const char* name;
        int mode;
    };
    struct Case
    {
        const char* what;
        std::vector<Node> nodes;
        bool gpu;
        bool skippedAsRoot = false; // root may open any node, whatever its mode
    } cases[] = {
        {"no nodes", {}, false},
        // A plain frame buffer or a display without a GPU has a card node only.
        {"a card node alone", {{"card0", 0666}}, false},
        {"a render node", {{"card0", 0666}, {"renderD128", 0666}}, true},
        {"a name that only begins like one", {{"render", 0666}, {"renderd128", 0666}}, false},
        {"a render node the user may not open", {{"card0", 0666}, {"renderD128", 0}}, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.skippedAsRoot && geteuid() == 0)
            continue;
        testutil::TempDir dri;
        for (const Node& node : c.nodes)
        {
            ASSERT_TRUE(testutil::WriteFile(dri.File(node.name), ""));
            ASSERT_EQ(chmod(dri.File(node.name).fn_str(), static_cast<mode_t>(node.mode)), 0);
        }
        EXPECT_EQ(platform::HasGpuRenderNode(dri.Path().ToStdString()), c.gpu);
    }
    EXPECT_FALSE(platform::HasGpuRenderNode("/nonexistent/dri"));
}
