-- The main menu's actions and its loop: players are created, chosen, renamed and deleted here, sound and
-- full screen switched, and the engine demo pages reached. Each action answers the line the menu shows.

gMenuStatus = ""

ReadFile( "scripts/demos.lua" )
ReadFile( "scripts/medals.lua" )
ReadFile( "scripts/facebook/social.lua" )

-- The menu greets the current player again; before the first menu is built there is nothing to greet.
function UpdateWelcome()
	if SetWelcomeName then
		SetWelcomeName()
	end
end

local function CurrentUser()
	return GetGlobalIntPreference( "curuser", -1 )
end

local function CurrentName()
	return GetCurrentUserName() or ""
end

-- A name as typed: blanks at either end do not count.
local function Trim( text )
	return ( string.gsub( text or "", "^%s*(.-)%s*$", "%1" ) )
end

function MenuCreatePlayer( name )
	name = Trim( name )
	if name == "" then
		return "A player needs a name."
	end
	if IsNameInUse( name ) then
		return "There is already a player called " .. name .. "."
	end
	CreateNewUser( name )
	return "Hello, " .. name .. "!", true
end

-- The new player's look: the creator runs in its own dialog until the look is saved.
function RunAvatarCreator()
	local id = PushModal( "createavatar" )
	ReadFile( "scripts/createavatar.lua" )
	DoFitToChildren()
	WaitForCloseMessage( id )
	gReturnValue = nil
end

function MenuNextPlayer()
	local count = GetNumUsers()
	if count == 0 then
		return "There are no players yet."
	end
	SetCurrentUser( ( CurrentUser() + 1 ) % count )
	UpdateWelcome()
	return "Now playing: " .. CurrentName()
end

function MenuRenamePlayer( name )
	name = Trim( name )
	if GetNumUsers() == 0 then
		return "There are no players yet."
	end
	if name == "" then
		return "A player needs a name."
	end
	if name ~= CurrentName() and IsNameInUse( name ) then
		return "There is already a player called " .. name .. "."
	end
	ChangeCurrentUserName( name )
	UpdateWelcome()
	return "Renamed to " .. name .. "."
end

function MenuDeletePlayer()
	if GetNumUsers() == 0 then
		return "There are no players yet."
	end
	local name = CurrentName()
	DeleteUser( CurrentUser() )
	UpdateWelcome()
	return name .. " was deleted."
end

function MenuToggleMute()
	ToggleSoundMute()
	if GetIntPreference( "soundoff", 0 ) == 1 then
		return "Sound is off."
	end
	return "Sound is on."
end

function MenuToggleFullScreen()
	ToggleFullScreen()
	if GetGlobalIntPreference( "fullscreen", 1 ) == 1 then
		return "Full screen."
	end
	return "In a window."
end

-- Shows a dialog file in a modal window and answers what it closed with.
local function RunDialog( file )
	local id = PushModal( file )
	ReadFile( file )
	DoFitToChildren()
	WaitForCloseMessage( id )
	local answer = gReturnValue
	gReturnValue = nil
	return answer
end

-- The typed name, or nil when the dialog was cancelled.
function AskPlayerName( title, text )
	gNameDialogTitle = title
	gNameDialogText = text or ""
	if RunDialog( "scripts/namedialog.lua" ) == "ok" then
		return gNameDialogText
	end
	return nil
end

function AskYesNo( text )
	gConfirmText = text
	return RunDialog( "scripts/confirmdialog.lua" ) == "yes"
end

-- The hiscore screen; its submit button opens the submission dialog, and the screen then comes back
-- showing the global table with the outcome.
function RunHiscores()
	local outcome = nil
	while true do
		gSubmissionOutcome = outcome
		if RunDialog( "scripts/hiscore.lua" ) ~= "submit" then
			return
		end
		gSubmitMedalsMode = false
		outcome = RunDialog( "scripts/submit.lua" )
	end
end

-- The options dialog; its Credits button shows the credits, and the options come back after them.
function RunOptions()
	while RunDialog( "scripts/options.lua" ) == "credits" do
		RunDialog( "scripts/credits.lua" )
	end
end

-- The player choice; answers the line the menu shows.
function RunChoosePlayer()
	if GetNumUsers() == 0 then
		return "There are no players yet."
	end
	if RunDialog( "scripts/chooseplayer.lua" ) ~= "ok" then
		return ""
	end
	UpdateWelcome()
	return "Now playing: " .. CurrentName()
end

-- The widget gallery until its Done button, or its time (the setting "galleryseconds", 120 by default).
function RunGallery()
	local id = PushModal( "gallery" )
	ReadFile( "scripts/gallery.lua" )
	local deadline = GetTimer() + ( tonumber( GetConfig( "galleryseconds", "120" ) ) or 120 ) * 1000
	while GetTimer() < deadline do
		local m = WaitForMessage( deadline - GetTimer(), true )
		if m ~= nil and m.type == kModalClosed and m.name == id then
			gReturnValue = nil
			return "done"
		end
	end
	CloseWindow( "timeout" )
	WaitForCloseMessage( id )
	gReturnValue = nil
	return "timeout"
end

-- The menu until a button closes it; answers the button's name.
function RunMainMenu()
	local answer = RunDialog( "scripts/mainmenu.lua" )
	gMenuStatus = ""
	return answer
end

-- The start-up screen in its 'startup' dialog, until the window pops it.
function RunStartup()
	PushModal( "startup" )
	local depth = GetWindowDepth()
	ReadFile( "scripts/startup.lua" )
	repeat
		WaitForMessage()
	until GetWindowDepth() < depth
end

-- The level: the loading screen pops its dialog and opens the game's; the game's way back returns here.
function RunLevel()
	local depth = GetWindowDepth()
	ReadFile( "scripts/loading.lua" )
	-- The windows pop and push the dialogs themselves: look again every tenth of a second.
	repeat
		WaitForMessage( 100 )
	until GetWindowDepth() <= depth
end

-- Saves what is queued and asks the engine to quit.
function QuitGame()
	CommitQueuedSaves()
	PostMessage( CreateNamedMessage( kQuitNow, "" ) )
end

-- Asks a new player's name, makes the player and his look; a new player with a look goes straight into the
-- village, and the menu greets him when he comes back.
local function NewPlayer()
	local name = AskPlayerName( "Your name" )
	if name then
		local created
		gMenuStatus, created = MenuCreatePlayer( name )
		if created then
			RunAvatarCreator()
			if HasSavedLook() then
				RunLevel()
			end
		end
	end
end

function RunMainMenuLoop()
	while true do
		local choice = RunMainMenu()
		if choice == "newplayer" then
			NewPlayer()
		elseif choice == "renameplayer" then
			if GetNumUsers() == 0 then
				gMenuStatus = "There are no players yet."
			else
				local name = AskPlayerName( "A new name", CurrentName() )
				if name then
					gMenuStatus = MenuRenamePlayer( name )
				end
			end
		elseif choice == "deleteplayer" then
			if GetNumUsers() == 0 then
				gMenuStatus = "There are no players yet."
			elseif AskYesNo( "Delete " .. CurrentName() .. "?" ) then
				gMenuStatus = MenuDeletePlayer()
			end
		elseif choice == "play" then
			-- With no player yet, Play makes one first: a level needs someone to play it.
			if GetNumUsers() == 0 then
				NewPlayer()
			else
				-- A player who quit while making his look has none saved: he makes it before he plays.
				if not HasSavedLook() then
					RunAvatarCreator()
				end
				if HasSavedLook() then
					RunLevel()
				end
			end
		elseif choice == "changeplayer" then
			gMenuStatus = RunChoosePlayer()
		elseif choice == "options" then
			RunOptions()
		elseif choice == "demos" then
			RunGallery()
			RunSplashDemo()
			RunDemoPages()
		elseif choice == "hiscores" then
			RunHiscores()
		elseif choice == "moregames" then
			-- The widget page holds the more-games list.
			RunWidgetDemo()
		elseif choice == "quit" then
			QuitGame()
			-- The engine ends the loop; the dialog waits for it without ending the script.
			while true do
				WaitForMessage()
			end
		end
	end
end
