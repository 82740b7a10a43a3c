// The preloader's support library "assetloadersupport.lua": list-script helpers over the loader's globals.
#include "core/asset/assetloader.h"

namespace TS50
{
const char* const kAssetLoaderSupportSource = R"lua(
function CleanFiles( s )
	if string.sub( s, -1 ) == "*" then
		return string.sub( s, 1, -2 )
	end
	return s
end

function DoAddFiles( path, exclude, recursive )
	file = ""
	repeat
		file = GetNextFile( path, file, recursive )
		if file ~= "" then
			_AddFiles( file, exclude, false )
		end
	until file == ""
end

function Add( path )
	DoAddFiles( CleanFiles( path ), false, false )
end

function AddTree( path )
	DoAddFiles( CleanFiles( path ), false, true )
end

function Exclude( path )
	DoAddFiles( CleanFiles( path ), true, false )
end

function ExcludeTree( path )
	DoAddFiles( CleanFiles( path ), true, true )
end

function HandleMask( s )
	exclude = false
	if string.sub( s, 1, 1 ) == "-" then
		s = string.sub( s, 2 )
		exclude = true
	end
	s = CleanFiles( s )
	DoAddFiles( s, exclude, true )
end

function Load( t )
	for i, v in ipairs( t ) do
		if type( v ) == "table" then
			Load( v )
		else
			HandleMask( v )
		end
	end
end
)lua";
} // namespace TS50
