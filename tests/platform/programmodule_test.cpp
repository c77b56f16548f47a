// The program's own modules: the table of a module the process links, a table of another
// build refused, and a module missing from the program's folder reported.
#include <gtest/gtest.h>

#include "media/player/module.h"
#include "modules/letter/module.h"
#include "platform/paths.h"
#include "platform/programmodule.h"

TEST(ProgramModule, ALinkedModuleHandsItsTableWithoutLoadingAFile)
{
    // A test links the modules; its own folder holds none of them.
    ASSERT_FALSE(wxFileExists(platform::ProgramDir() + media_player_module::kFileName));
    wxString error;
    const auto* player = platform::LoadModuleTable<media_player_module::Table>(
        media_player_module::kFileName, media_player_module::kEntryName, error);
    ASSERT_NE(player, nullptr) << error;
    EXPECT_EQ(player, lumora_player_module());
    EXPECT_NE(player->makeScreen, nullptr);
    EXPECT_NE(player->play, nullptr);
    const auto* letter = platform::LoadModuleTable<letter_module::Table>(letter_module::kFileName,
                                                                         letter_module::kEntryName, error);
    ASSERT_NE(letter, nullptr) << error;
    EXPECT_EQ(letter, lumora_letter_module());
    EXPECT_NE(letter->makeScreen, nullptr);
    EXPECT_TRUE(platform::ProgramModuleLinked(letter_module::kEntryName));
}

TEST(ProgramModule, ATableOfAnotherSizeIsRefused)
{
    struct Larger
    {
        std::size_t size;
        void* functions[3];
    };
    static_assert(sizeof(Larger) != sizeof(media_player_module::Table));
    wxString error;
    EXPECT_EQ(platform::LoadModuleTable<Larger>(media_player_module::kFileName, media_player_module::kEntryName,
                                                error),
              nullptr);
    EXPECT_TRUE(error.Contains("another build")) << error;
}

TEST(ProgramModule, AModuleMissingFromTheProgramsFolderIsReported)
{
    wxString error;
    EXPECT_FALSE(platform::ProgramModuleLinked("lumora_missing_module"));
    EXPECT_EQ(platform::LoadProgramModule("liblumora_missing.so", "lumora_missing_module", error), nullptr);
    EXPECT_TRUE(error.Contains("liblumora_missing.so")) << error;
}
