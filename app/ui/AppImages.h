// The pictures of the main window's side bar, tool bars and menus, drawn at start-up.
#pragma once

class TImageList;

// Small images (16 pixels) by index.
enum TAppImage {
    aiExit,
    aiNew,
    aiOpen,
    aiClose,
    aiSave,
    aiImportExport,
    aiBackup,
    aiRestore,
    aiWorkgroup,
    aiRoster,
    aiResource,
    aiReferenceData,
    aiPreferences,
    aiHelp,
    aiAbout,
    // The list views' data-set actions.
    aiInsert,
    aiEdit,
    aiDelete,
    aiRefresh,
    aiReport = 20,
    // The Roster view's own actions.
    aiInsertRoster,
    aiRosterCopy
};

// Fills the small (16 pixels) list with the images above and the large (32 pixels) list with the
// side bar's view pictures at 1 (Workgroup), 3 (Roster), 4 (Resource) and 5 (Reference Data).
void DrawAppImages(TImageList* small, TImageList* large);
