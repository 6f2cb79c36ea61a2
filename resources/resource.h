// Resource ids and texts, shared by the Windows resource script and by our
// layer, which compiles in the same resources for the other platforms.
#pragma once

#define IDI_CASTLE 130
#define IDI_WITCH 138
#define IDI_DRAGON_FRONT 139
#define IDI_DRAGON_FIRE_LEFT 140
#define IDI_DRAGON_FIRE_MIDDLE 141
#define IDI_DRAGON_FIRE_RIGHT 142
#define IDI_DRAGON_LEFT_1 143
#define IDI_DRAGON_LEFT_2 144
#define IDI_DRAGON_RIGHT_1 145
#define IDI_DRAGON_RIGHT_2 146
#define IDI_TREE 147
#define IDI_ROOF 148
#define IDI_TOWER 149
#define IDI_WALL 150
#define IDI_WINDOW 151

#ifndef RC_INVOKED
// Every icon, in the order of their ids.
inline constexpr int kIconIds[] = {
    IDI_CASTLE, IDI_WITCH, IDI_DRAGON_FRONT, IDI_DRAGON_FIRE_LEFT, IDI_DRAGON_FIRE_MIDDLE,
    IDI_DRAGON_FIRE_RIGHT, IDI_DRAGON_LEFT_1, IDI_DRAGON_LEFT_2, IDI_DRAGON_RIGHT_1,
    IDI_DRAGON_RIGHT_2, IDI_TREE, IDI_ROOF, IDI_TOWER, IDI_WALL, IDI_WINDOW};
#endif

#define IDC_AIM 106

#define IDS_TITLE 103
#define IDS_CLASS 1001
#define IDD_ABOUT 103
#define IDA_ACCELERATORS 1001
#define IDM_ABOUT 104
#define IDM_EXIT 105
#define IDC_ABOUT_ICON 2
#define IDC_ABOUT_CREDITS 1000

// The texts the game draws and shows, in every language of the script. The
// state messages are IDS_STATE_MESSAGE + the state, Intro to Player2Won.
#define IDS_STATE_MESSAGE 200
#define IDS_READY 207
#define IDS_PARTS_COUNTER 208
#define IDS_TREE_FAILED 209
#define IDS_TREE_FAILED_CAPTION 210
#define IDS_DRAGON_FAILED 211
#define IDS_DRAGON_FAILED_CAPTION 212
// In a match against the computer, the messages of its turns, each with
// "%s" where the name of its skill goes, and the skills' names,
// IDS_COMPUTER_SKILL + the skill (easy, normal, hard).
#define IDS_COMPUTER_BUILDS 224
#define IDS_COMPUTER_SHOOTS 225
#define IDS_COMPUTER_WON 226
#define IDS_COMPUTER_SKILL 227
// In a match on two machines: the room's code or the relay's address where
// "%s" stands.
#define IDS_ONLINE_WAITING 230
#define IDS_ONLINE_JOINING 231
#define IDS_ONLINE_JOINED 232
#define IDS_ONLINE_FULL 233
#define IDS_ONLINE_NO_HOST 234
#define IDS_ONLINE_SCREEN 235
#define IDS_ONLINE_VERSION 236
#define IDS_ONLINE_DIFFER 237
#define IDS_ONLINE_LEFT 238
#define IDS_ONLINE_NO_RELAY 239
// After the block of texts that are the same in every language (240 to 255).
#define IDS_ONLINE_SILENT 256
// The same in every language: a block of their own.
#define IDS_INIT_FAILED 240
#define IDS_INIT_FAILED_CAPTION 241
#define IDS_PART_ICON_FAILED 242

// The About box's layout in dialog units: the box's client area at its place
// on the owner, then each control's left, top, width and height.
#define ABOUT_LEFT 22
#define ABOUT_TOP 17
#define ABOUT_WIDTH 230
#define ABOUT_HEIGHT 75
#define ABOUT_ICON_LEFT 14
#define ABOUT_ICON_TOP 9
#define ABOUT_ICON_SIZE 20
#define ABOUT_VERSION_LEFT 49
#define ABOUT_VERSION_TOP 10
#define ABOUT_LINE_WIDTH 119
#define ABOUT_LINE_HEIGHT 8
#define ABOUT_CREDITS1_LEFT 49
#define ABOUT_CREDITS1_TOP 20
#define ABOUT_OK_LEFT 195
#define ABOUT_OK_TOP 6
#define ABOUT_OK_WIDTH 30
#define ABOUT_OK_HEIGHT 11
#define ABOUT_CREDITS2_LEFT 10
#define ABOUT_CREDITS2_TOP 37
#define ABOUT_CREDITS2_WIDTH 212
#define ABOUT_CREDITS2_HEIGHT 29

#define TEXT_TITLE "Vardholm"
#define TEXT_CLASS "VARDHOLM"
#define TEXT_ABOUT_CAPTION "About"
#define TEXT_ABOUT_VERSION "Vardholm Version 1.0"
#define TEXT_ABOUT_CREDITS1 "Made by the Vardholm project"
#define TEXT_ABOUT_CREDITS2 "https://vardholm.example    team@vardholm.example"
