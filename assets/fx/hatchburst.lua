-- A short burst of sparks thrown up from the egg, along the emitter's up vector.

pVelocity = Allocate( 2 )
pAge = Allocate( 1 )
SetNumParticles( 80 )
SetTexture( "spark.png" )
SetBlendMode( kBlendAdditiveAlpha )

pPosition:Init( dLocus + fRange( Vec2( -6, -6 ), Vec2( 6, 6 ) ) )
pVelocity:Init( dUp * fRange( 40, 110 ) + fRange( Vec2( -40, 0 ), Vec2( 40, 0 ) ) )
pColor:Init( fPick( Color( 1, 1, 0.8, 1 ), Color( 1, 0.85, 0.5, 1 ) ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pColor:Anim( fAlpha( pColor, fFade( pAge, 0.6, 1, 0 ) ) )
Anim( fExpire( fLess( 1, pAge ) ) )

-- Started with a lifetime, the effect stops emitting after it and ends once its last particle is gone;
-- without one (a title, a level decoration) it goes on until it is killed.
local life = GetFXSystemLife and GetFXSystemLife()
local elapsed = 0
local rate = NewParticleGenerator()
function Update( seconds )
	elapsed = elapsed + seconds
	if not life or elapsed < life then
		CreateParticles( rate( 40, seconds * 1000 ) )
	elseif GetParticleCount() == 0 then
		Done()
	end
end
