-- The main loop of the sample content: shows the demo dialog until a click or a key press, or until
-- its time (the setting "demoseconds", 5 by default) is up, then closes it.

function RunDemoDialog()
	local id = PushModal( "demo" )
	ReadFile( "scripts/demo.lua" )
	DoFitToChildren()
	Pause( ( tonumber( GetConfig( "demoseconds", "5" ) ) or 5 ) * 1000, true )
	CloseWindow( "shown" )
	WaitForCloseMessage( id )
	local answer = gReturnValue
	gReturnValue = nil
	return answer
end

-- The chunk hands back the function that runs as the dialog coroutine.
return function()
	gDemoAnswer = RunDemoDialog()
	DebugOut( "demo dialog closed: " .. tostring( gDemoAnswer ) )
end
