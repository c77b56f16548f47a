#pragma once
// The Media screen and the player window as the rest of the program reaches them. Both live in
// the player module (src/media/player), loaded when first needed: linked into the program, the
// toolkit's media library and the GStreamer libraries under it were loaded at every start. So
// the program makes them here and calls the screen through this face only.
class MainWindowAccess;
class wxString;
class wxWindow;

enum MediaTopic
{
    MEDIA_TOPIC_PICTURES = 7350,
    MEDIA_TOPIC_MUSIC = 7351,
    MEDIA_TOPIC_MOVIES = 7352,
    MEDIA_TOPIC_RADIO = 7353,
    MEDIA_TOPIC_TV = 7354,
};

class MediaScreen
{
public:
    virtual void SetTopic(int mediaTopic, const wxString& folder) = 0;
    virtual void StopPositionTimer() = 0;

protected:
    ~MediaScreen() = default;
};

// A new Media screen in parent, and its face in screen; null (screen left as it was) when the
// player module cannot be loaded, which is logged.
wxWindow* MakeMediaScreen(MainWindowAccess* owner, wxWindow* parent, MediaScreen*& screen);

// Plays the file in the player window with its controls, modal; false when the player module
// cannot be loaded, which is logged.
bool PlayInPlayerWindow(wxWindow* parent, const wxString& path);
