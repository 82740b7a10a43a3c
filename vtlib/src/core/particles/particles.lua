-- The particle language: value nodes and their operators, member statements, emission helpers and the
-- editor hooks effect scripts may call. Runs once in every new particle state.

kBlendNormal = 0
kBlendOpaque = 1
kBlendAdditiveAlpha = 2
kBlendSubtractive = 3
kBlendMultiplicative = 4
kBlendMode = "blendmode"

ValueMT = {}
ValueMT.__lt = function( a, b ) return CreateValue( "lt", { a, b } ) end
ValueMT.__le = function( a, b ) return CreateValue( "le", { a, b } ) end
ValueMT.__add = function( a, b ) return CreateValue( "add", { a, b } ) end
ValueMT.__sub = function( a, b ) return CreateValue( "sub", { a, b } ) end
ValueMT.__div = function( a, b ) return CreateValue( "div", { a, b } ) end
ValueMT.__mul = function( a, b ) return CreateValue( "mul", { a, b } ) end
ValueMT.__unm = function( a ) return CreateValue( "unm", { a } ) end
ValueMT.__index = function( value, key )
	if type( key ) == "number" then
		return CreateValue( "vindex", { value, key } )
	end
	return ValueMT[ key ]
end

function CreateValue( name, args )
	t = setmetatable( { cmd = name, params = args }, ValueMT )
	return t
end

ParticleMemberMT.__lt = ValueMT.__lt
ParticleMemberMT.__le = ValueMT.__le
ParticleMemberMT.__add = ValueMT.__add
ParticleMemberMT.__sub = ValueMT.__sub
ParticleMemberMT.__div = ValueMT.__div
ParticleMemberMT.__mul = ValueMT.__mul
ParticleMemberMT.__unm = ValueMT.__unm
ParticleMemberMT.__index = function( member, key )
	if type( key ) == "number" then
		base, size = GetParticleMemberParts( member )
		return CreateValue( "index", { base, key } )
	end
	return ParticleMemberMT[ key ]
end

function ParticleMemberMT.Init( member, expression )
	base, size = GetParticleMemberParts( member )
	CompileParameters( { CreateValue( "assign", { expression, base, size } ) } )
	AccumulateInitStream()
end

function ParticleMemberMT.Anim( member, expression )
	base, size = GetParticleMemberParts( member )
	CompileParameters( { CreateValue( "assign", { expression, base, size } ) } )
	AccumulateAnimStream()
end

function fGreater( a, b ) return fLess( b, a ) end
function fGreaterEqual( a, b ) return fLessEqual( b, a ) end

-- Both append to the animation program: a statement run once per particle belongs in member:Init.
function Init( statement )
	CompileParameters( { statement } )
	AccumulateAnimStream()
end

function Anim( statement )
	CompileParameters( { statement } )
	AccumulateAnimStream()
end

-- Nested nodes compile their own parameters while this list is being filled, so the list is held
-- locally and the global is pointed back at it before it is answered.
function CompileParameters( t )
	local result = {}
	sizes = result
	table.foreachi( t, function( i, v ) result[ i ] = CompileParam( v ) end )
	sizes = result
	return result
end

function Spawn( num )
	CreateParticles( num )
	Create()
end

function Value( x ) return setmetatable( { x }, ValueMT ) end
function Vec2( x, y ) return setmetatable( { x, y }, ValueMT ) end
function Vec3( x, y, z ) return setmetatable( { x, y, z }, ValueMT ) end
function Color( r, g, b, a ) return setmetatable( { r, g, b, a }, ValueMT ) end

function SetBlendMode( mode )
	SetRendererOption1( kBlendMode, mode )
end

-- f( particles per second, elapsed ms ) answers how many particles are due now.
function NewParticleGenerator()
	local accumulator = 0
	local f = function( PPS, ms )
		if PPS <= 0 then
			return 0
		end
		accumulator = accumulator + ms
		local n = math.floor( accumulator / 1000 * PPS )
		accumulator = accumulator - math.floor( n * 1000 / PPS )
		return n
	end
	ParticlesPerSecond = f
	return f
end

-- g( elapsed seconds ) answers true once the duration has run out.
function NewTimeout( seconds )
	local remaining = seconds
	return function( elapsed )
		if remaining < 0 then
			return true
		end
		remaining = remaining - elapsed
		return false
	end
end

function SetTexture( texture )
	_SetTexture( texture )
end

function RequireVelocity()
	if not pVelocity then
		pVelocity = Allocate( 2 )
	end
end

function SetUpGravity( accel )
	RequireVelocity()
	pVelocity:Anim( pVelocity + fTimeScale( Vec2( 0, accel ) ) )
end

function Update()
end

function GUI_Slider( default ) return default end
function GUI_Texture( default ) return default end
function GUI_Select( default ) return default end
function GUI_PickTexture( default ) return default end
function GUI_ColorPick( r, g, b, a ) return r, g, b, a end
function GUI_Graph( t ) return t end
